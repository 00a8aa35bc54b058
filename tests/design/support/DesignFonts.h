#pragma once

#include "design/font/FontLoader.h"

// Registers the application's four faces from the design bundle beside the test executable, once.
inline void registerDesignFonts()
{
    static const bool done = [] {
        using kx::design::FontType;
        kx::design::FontLoader::loadModuleFont(QList<FontType> {FontType::pretendardBold, FontType::pretendardSemiBold,
                                                                FontType::pretendardMedium,
                                                                FontType::pretendardRegular});
        return true;
    }();
    (void)done;
}
