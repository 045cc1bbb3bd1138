#include "app/vizOdeRodid.h"

// The image selection dialog is not built yet: a right click only brings the slot to the front.
void vizOdeRodid::OpenSelImage(int16_t Index) { (void)Index; }
