#pragma once

#include <memory>
#include <string>

#include "platform/core/geometry.h"
#include "platform/ui/button.h"

namespace sonvelle {

// A plain button with a white title, as the editor's screens lay them out.
inline std::shared_ptr<ui::Button> textButton(const std::string& title, const core::Rect& frame) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setFrame(frame);
  b->setTitle(title, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  return b;
}

}  // namespace sonvelle
