#pragma once

#include <string>

// Plain Windows calls, no Qt: whether Windows trusts the signature of a program file.
namespace tolvane::win {

struct SignatureCheck {
    bool trusted = false; // signed, the signature holds, and its chain leads to a trusted root
    long status = 0;      // WinVerifyTrust's answer (0 when trusted)
};

// Asks Windows (WinVerifyTrust, Authenticode) about the file at `path`, the whole chain checked
// for revocation, without any window. An unsigned file, one changed after signing and one signed
// by an authority Windows does not trust are not trusted.
SignatureCheck checkSignature(const std::wstring& path);

} // namespace tolvane::win
