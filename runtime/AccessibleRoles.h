#pragma once
// What assistive technology learns of a window or a picture box besides its
// name: a main window is a frame and a dialog a dialog (modal while shown
// modal), and a picture box is a picture. Qt would report all of them as
// unnamed fillers, as for any plain widget. The drive list goes by its name,
// not by the drive it shows.
namespace rt {

// Registers the roles with Qt's accessibility, once; forms, picture boxes and
// drive lists call it as they are made.
void UseAccessibleRoles();

}  // namespace rt
