#include "platform/styledtext/StyledTextLinkButton.h"

StyledTextLinkButton::StyledTextLinkButton(const CGRect& frame, std::string url, std::string identifier)
    : UIButton(frame), m_url(std::move(url)), m_identifier(std::move(identifier)) {}
