#pragma once
// Files dragged onto a widget as a file manager drags them: a text/uri-list of
// file:// URIs, delivered as Qt delivers an XDND drag (enter, move, drop).
#include <QByteArray>
#include <QWidget>
#include <string>
#include <vector>

namespace testdrops {

// file:// URIs of the paths, every byte outside [A-Za-z0-9/._-] percent-encoded.
QByteArray UriList(const std::vector<std::string>& paths);

struct Answer {
    bool enterTaken = false;
    bool moveTaken = false;
    bool dropTaken = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags uriList onto the widget's centre and drops it there (also when the
// enter was refused, as a careless source may), then runs what the drop posted.
Answer Drop(QWidget& target, const QByteArray& uriList, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction);

}  // namespace testdrops
