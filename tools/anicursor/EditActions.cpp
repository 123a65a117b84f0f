/*
 * Splits the action text twice, at ';' into items and at white space into words, and takes the
 * first word of an item as its name. An item is appended only once its arguments have passed the
 * check for that name. The first bad item ends the parse and leaves the earlier ones in the list,
 * so callers go by the returned value.
 */
#include "tools/anicursor/EditActions.h"

#include <charconv>
#include <sstream>
#include <system_error>

namespace anicursor {

namespace {

// The whole word must be the number: "3" passes, while "3x", "+3", "-1" and values too large for
// an int fail.
bool ParseRow(const std::string& text, int& row)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, row);
    return error == std::errc() && stop == end && row >= 0;
}

bool TakesNoArguments(const std::string& name)
{
    return name == "cancel-add" || name == "up" || name == "down" || name == "delete" || name == "close"
        || name == "close-box";
}

} // namespace

bool ParseEditActions(const std::string& text, std::vector<TEditAction>& actions, std::string& error)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ';')) {
        std::stringstream words(item);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        if (parts.empty())
            continue;
        TEditAction action;
        action.Name = parts[0];
        if (action.Name == "add") {
            if (parts.size() < 2) {
                error = "action 'add' needs at least one file";
                return false;
            }
            action.Files.assign(parts.begin() + 1, parts.end());
        } else if (action.Name == "select") {
            if (parts.size() != 2 || !ParseRow(parts[1], action.Row)) {
                error = "action 'select' needs one row number, 0 or more";
                return false;
            }
        } else if (!TakesNoArguments(action.Name)) {
            error = "unknown action '" + action.Name + "'";
            return false;
        } else if (parts.size() != 1) {
            error = "action '" + action.Name + "' takes no arguments";
            return false;
        }
        actions.push_back(std::move(action));
    }
    // Also reached by text such as " ; ; ". The list itself is tested, so callers pass it in
    // empty.
    if (actions.empty()) {
        error = "--actions names no action";
        return false;
    }
    return true;
}

} // namespace anicursor
