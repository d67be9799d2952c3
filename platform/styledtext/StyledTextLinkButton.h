#pragma once
// A button placed over a link fragment, carrying the link's URL and identifier. Main thread only.

#include <string>

#include "platform/uikit/UIButton.h"

class StyledTextLinkButton : public UIButton {
public:
    StyledTextLinkButton(const CGRect& frame, std::string url, std::string identifier);
    std::string className() const override { return "StyledTextLinkButton"; }
    // The URL, so dumps show where a link goes.
    std::string debugText() const override { return m_url; }

    const std::string& url() const { return m_url; }
    const std::string& identifier() const { return m_identifier; }

private:
    std::string m_url;
    std::string m_identifier;
};
