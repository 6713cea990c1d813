#pragma once

#include "platform/core/geometry.h"
#include "platform/ui/view.h"

// Frame edges and sizes of a view, in points. Each setter but setSize keeps the other three
// frame values; setSize keeps the centre.
namespace sonvelle {

inline double left(const ui::View& v) { return v.frame().origin.x; }
inline double top(const ui::View& v) { return v.frame().origin.y; }
inline double right(const ui::View& v) { return v.frame().origin.x + v.frame().size.width; }
inline double bottom(const ui::View& v) { return v.frame().origin.y + v.frame().size.height; }
inline double width(const ui::View& v) { return v.frame().size.width; }
inline double height(const ui::View& v) { return v.frame().size.height; }

void setLeft(ui::View& v, double value);
void setTop(ui::View& v, double value);
void setRight(ui::View& v, double value);
void setBottom(ui::View& v, double value);
void setWidth(ui::View& v, double value);
void setHeight(ui::View& v, double value);
void setOriginX(ui::View& v, double value);
void setOriginY(ui::View& v, double value);
void setSize(ui::View& v, core::Size size);

}  // namespace sonvelle
