// A call of a page's IE layer as the program reads it: any text a script on the page can put into
// the layer's event, and the features string of a dialog it asks for.
#include "FuzzFiles.h"

#include "browser/DialogFeatures.h"
#include "browser/IeMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = tolvane::fuzz::bytes(data, size);
    const tolvane::DialogFeatures features =
        tolvane::DialogFeatures::parse(QString::fromUtf8(input));
    if (features.width < tolvane::DialogFeatures::LeastSize ||
        features.height < tolvane::DialogFeatures::LeastSize)
        __builtin_trap();
    const std::optional<tolvane::IeMessage> message = tolvane::IeMessage::decode(input);
    if (!message)
        return 0;
    // A value passed on is of the form the dialog's page reads, and the program reads what it
    // understood the same way again.
    if ((message->call == tolvane::IeMessage::Call::ModalDialog ||
         message->call == tolvane::IeMessage::Call::CloseDialog) &&
        !tolvane::IeMessage::isCopiedValue(message->value))
        __builtin_trap();
    if (tolvane::IeMessage::decode(message->encode()) != message)
        __builtin_trap();
    return 0;
}
