#include "app/GpibDlg.h"

#include <charconv>

#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace {

constexpr const char* kSection = "Options";
constexpr const char* kEntry = "GpibAddress";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ParseGpibAddressText(const std::string& given, std::optional<unsigned>& address, std::string& error) {
    const std::string text = Trimmed(given);
    if (text.empty()) {
        address.reset();
        return true;
    }
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n > 30) {
        error = "\"" + text + "\" is no GPIB address: an instrument's address is 0 to 30 (empty: no GPIB).";
        return false;
    }
    address = n;
    return true;
}

std::optional<unsigned> LoadGpibAddress() {
    std::optional<unsigned> address;
    std::string error;
    // A settings file edited by hand into nonsense means no GPIB.
    if (!ParseGpibAddressText(plat::GetProfileString(kSection, kEntry), address, error)) return std::nullopt;
    return address;
}

void SaveGpibAddress(std::optional<unsigned> address) {
    plat::WriteProfileString(kSection, kEntry, address ? std::to_string(*address) : std::string());
}

CGpibDlg::CGpibDlg(std::optional<unsigned> address) : CDialog(res::GpibDialogTemplate()), m_address(address) {}

bool CGpibDlg::OnInitDialog() {
    SetDlgItemText(res::IDC_GPIB_ADDRESS, m_address ? std::to_string(*m_address) : std::string());
    return true;
}

void CGpibDlg::OnOK() {
    std::optional<unsigned> address;
    std::string error;
    if (!ParseGpibAddressText(GetDlgItemText(res::IDC_GPIB_ADDRESS), address, error)) {
        MessageBox(error, "GPIB address", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    m_address = address;
    EndDialog(plat::IDOK);
}
