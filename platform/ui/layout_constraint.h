#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

enum class LayoutAttribute {
  NotAnAttribute = 0,
  Left = 1,
  Right = 2,
  Top = 3,
  Bottom = 4,
  Leading = 5,
  Trailing = 6,
  Width = 7,
  Height = 8,
  CenterX = 9,
  CenterY = 10
};

// What a constraint refers to: a view, or the part of it inside its safe area.
struct LayoutItem {
  std::weak_ptr<View> view;
  bool safeArea = false;
};

// first.attribute = second.attribute * multiplier + constant (without a second item:
// = constant). Active constraints are solved in the layout pass of the first item's
// superview: per view and axis, in dependency order (a view whose constraints read a
// sibling waits for that sibling), leading and trailing being left and right. Two values
// fix an axis (edges, centre, size); with one, the view keeps its size (or its intrinsic
// size) or its position. Constraints that depend on each other in a circle are left unsolved.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
  static std::shared_ptr<LayoutConstraint> constraintWithItem(LayoutItem first, LayoutAttribute firstAttribute,
                                                              LayoutItem second, LayoutAttribute secondAttribute,
                                                              double multiplier, double constant);
  static std::shared_ptr<LayoutConstraint> constraintWithItem(const std::shared_ptr<View>& first,
                                                              LayoutAttribute firstAttribute,
                                                              const std::shared_ptr<View>& second,
                                                              LayoutAttribute secondAttribute, double multiplier,
                                                              double constant);
  static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  // The active constraints whose first or second item is `view` (not its safe-area guide's
  // owner unless it is that view).
  static std::vector<std::shared_ptr<LayoutConstraint>> constraintsReferencing(const View* view);

  bool isActive() const { return active_; }
  void setActive(bool active);
  double constant() const { return constant_; }
  void setConstant(double c);  // marks the layout; the next layout pass applies it
  double multiplier() const { return multiplier_; }
  const LayoutItem& first() const { return first_; }
  const LayoutItem& second() const { return second_; }
  LayoutAttribute firstAttribute() const { return firstAttribute_; }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  View* firstItem() const;
  View* secondItem() const;
  std::string identifier;

  LayoutConstraint(LayoutItem first, LayoutAttribute a, LayoutItem second, LayoutAttribute b, double m, double c);

private:
  void markLayout() const;
  LayoutItem first_, second_;
  LayoutAttribute firstAttribute_, secondAttribute_;
  double multiplier_ = 1, constant_ = 0;
  bool active_ = false;
};

class LayoutAnchor {
public:
  LayoutAnchor(LayoutItem item, LayoutAttribute attribute) : item_(std::move(item)), attribute_(attribute) {}
  std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                            double constant) const;
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;

private:
  LayoutItem item_;
  LayoutAttribute attribute_;
};

struct LayoutAnchors {
  LayoutAnchor leftAnchor, rightAnchor, topAnchor, bottomAnchor, leadingAnchor, trailingAnchor, widthAnchor,
      heightAnchor, centerXAnchor, centerYAnchor;
};

LayoutAnchors anchors(const std::shared_ptr<View>& view);
LayoutAnchors safeAreaLayoutGuide(const std::shared_ptr<View>& view);

namespace detail {
// For View: solves the constraints of `container`'s subviews (in its layout pass).
void solveConstraints(View& container);
// For View: a view leaving its superview drops the constraints that tie it (or its
// subtree) to anything outside; its own size constraints stay.
void dropConstraintsToSurroundings(View& view);
}  // namespace detail

}  // namespace ui
