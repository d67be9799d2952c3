#pragma once
// The search box of the map screen's navigation bar. So far a plain text
// field; its editing hand-over to the search screen follows with that screen.
// Main thread only.

#include "platform/uikit/UITextField.h"

class LXSearchTextField : public UITextField {
public:
    using UITextField::UITextField;
    std::string className() const override { return "LXSearchTextField"; }
};
