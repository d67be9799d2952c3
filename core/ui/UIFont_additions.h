#pragma once
// The app-wide type family: four weights of one face, by name or as a font at
// a size. Labels, buttons and text fields take their fonts from here unless a
// screen names another face. Pure functions, callable from any thread.

#include <string>

#include "platform/uikit/UIFont.h"

std::string lightFontName();
std::string defaultFontName();
std::string mediumFontName();
std::string heavyFontName();

UIFont appWideLightFontWithSize(double size);
UIFont appWideDefaultFontWithSize(double size);
UIFont appWideMediumFontWithSize(double size);
UIFont appWideHeavyFontWithSize(double size);
