// Every message box and open-file dialog of the program goes through one
// replaceable prompter. The desktop installs one that shows real dialogs;
// tests install a scripted one that records the exact text and caption and
// answers from a script. Without any, messages go to standard error and are
// answered with OK (the headless tools).
#pragma once
#include <optional>
#include <string>

#include "platform/Types.h"

namespace plat {

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // Returns IDOK or IDCANCEL.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    // filter in the form "File type(*.TXT)|*.TXT||"; returns the chosen full path, or nothing.
    virtual std::optional<std::string> OpenFile(HWND owner, const std::string& filter) = 0;
    // Save-file dialog: filter as for OpenFile, suggested file name; returns
    // the chosen full path, or nothing. Without a dialog: nothing.
    virtual std::optional<std::string> SaveFile(HWND owner, const std::string& filter, const std::string& suggested) {
        (void)owner; (void)filter; (void)suggested;
        return std::nullopt;
    }
    // Whether a message box with this text is on screen now (one of the same
    // warning at a time).
    virtual bool IsShowing(const std::string& text) const { (void)text; return false; }
};

IPrompter& Prompter();
// Installs p (not owned; nullptr restores the standard-error prompter).
void SetPrompter(IPrompter* p);

inline int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK) {
    return Prompter().MessageBox(owner, text, caption, type);
}

inline bool IsMessageBoxShowing(const std::string& text) { return Prompter().IsShowing(text); }

}  // namespace plat
