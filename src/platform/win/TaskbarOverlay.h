#pragma once

#include <cstdint>
#include <string>

// Plain Windows calls, no Qt: the small picture over a window's taskbar button.
namespace tolvane::win {

// Puts `pixels` (`width` × `height`, 32-bit 0xAARRGGBB, not premultiplied, top row first) over
// the taskbar button of the window `window` (an HWND), with `description` for screen readers;
// no pixels take the picture away. False when the taskbar refused it or there is none.
bool setTaskbarOverlay(void* window, const std::uint32_t* pixels, int width, int height,
                       const std::wstring& description);

} // namespace tolvane::win
