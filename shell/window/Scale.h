// The window's scale rule: whole scales that fit the screen, and a window kept on its screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The largest whole scale at which a picture of that size fits in area: at least 1, also where
// even the picture itself does not fit.
int FittingScale(QSize picture, QSize area);

// Where a window whose frame is frame goes to lie inside area, moved as little as it can be; a
// window larger than the area keeps its top-left corner on the area's.
QPoint PlaceInside(const QRect& frame, const QRect& area);
