// The zoom file of the user's configuration folder.
#include "FuzzFiles.h"

#include "browser/ZoomMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tolvane::ZoomMemory zoom(tolvane::fuzz::folder());
    tolvane::fuzz::writeFile(QStringLiteral("zoom.json"), tolvane::fuzz::bytes(data, size));
    const qreal factor = zoom.factorFor(QStringLiteral("W4"));
    if (factor < tolvane::ZoomMemory::Minimum || factor > tolvane::ZoomMemory::Maximum)
        __builtin_trap();
    zoom.remember(QStringLiteral("LB"), 1.5);
    return 0;
}
