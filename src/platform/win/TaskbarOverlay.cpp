#include "platform/win/TaskbarOverlay.h"

#include <windows.h>

#include <shobjidl.h>

namespace tolvane::win {
namespace {

// An icon from the pixels, or null.
HICON iconFrom(const std::uint32_t* pixels, int width, int height) {
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height; // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    CopyMemory(bits, pixels, static_cast<SIZE_T>(width) * height * sizeof(std::uint32_t));
    // The alpha channel decides; the mask is only there because an icon needs one.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    if (mask)
        DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

} // namespace

bool setTaskbarOverlay(void* window, const std::uint32_t* pixels, int width, int height,
                       const std::wstring& description) {
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskbarList3* taskbar = nullptr;
    HRESULT result = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar));
    if (SUCCEEDED(result))
        result = taskbar->HrInit();
    if (SUCCEEDED(result)) {
        HICON icon = pixels && width > 0 && height > 0 ? iconFrom(pixels, width, height) : nullptr;
        if (pixels && !icon)
            result = E_FAIL;
        else
            result = taskbar->SetOverlayIcon(static_cast<HWND>(window), icon,
                                             description.empty() ? nullptr : description.c_str());
        // The taskbar keeps its own copy.
        if (icon)
            DestroyIcon(icon);
    }
    if (taskbar)
        taskbar->Release();
    if (SUCCEEDED(started))
        CoUninitialize();
    return SUCCEEDED(result);
}

} // namespace tolvane::win
