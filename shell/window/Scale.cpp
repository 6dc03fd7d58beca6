// The scale rule.
#include "shell/window/Scale.h"

#include <algorithm>

int FittingScale(QSize picture, QSize area) {
    // A zero-sized picture counts as 1 pixel, so the divisions below never divide by zero.
    const int w = std::max(picture.width(), 1);
    const int h = std::max(picture.height(), 1);
    // Example: a 320x240 picture in a 1000x700 area gives min(3, 2) = 2.
    return std::max(1, std::min(area.width() / w, area.height() / h));
}

QPoint PlaceInside(const QRect& frame, const QRect& area) {
    const auto axis = [](int at, int length, int start, int span) {
        // Too long for the span: pinned to its start; otherwise clamped so it ends no later than
        // the span's end.
        if (length >= span) return start;
        return std::clamp(at, start, start + span - length);
    };
    return {axis(frame.x(), frame.width(), area.x(), area.width()), axis(frame.y(), frame.height(), area.y(), area.height())};
}
