// The program's icon, for its windows: the pictures the build draws for the desktop's icon theme.
#pragma once

#include <QIcon>

// The icon at every size the build draws (16 to 256 pixels).
QIcon QuenwickIcon();
