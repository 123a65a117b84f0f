#pragma once

// The actions of `anicursor edit --actions "ACTION; ..."`: what the editor is made to do, one
// after the other, as a user would.

#include <string>
#include <vector>

namespace anicursor {

// One action: add FILE..., cancel-add, select N, up, down, delete, close, close-box.
struct TEditAction {
    std::string Name;
    std::vector<std::string> Files;
    int Row = 0;
};

// The actions of the text, separated by ';', each its name and its arguments separated by
// white space; empty items are skipped. False, with the reason in error, on an unknown action,
// an action with the wrong arguments, or a text that names none.
bool ParseEditActions(const std::string& text, std::vector<TEditAction>& actions, std::string& error);

} // namespace anicursor
