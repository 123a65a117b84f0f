/*
 * Answers message boxes without a user. MessageBox records each call, then takes the oldest
 * scripted answer, or lets DefaultAnswer choose from the buttons once the script is used up.
 */
#include "platform/headless/HeadlessWidgetset.h"

namespace vcl {

THeadlessWidgetset* Headless()
{
    return dynamic_cast<THeadlessWidgetset*>(InstalledWidgetset());
}

static int DefaultAnswer(TMsgDlgButtons buttons)
{
    static const std::pair<TMsgDlgBtn, int> order[]
        = { { mbOK, mrOk }, { mbYes, mrYes }, { mbNo, mrNo }, { mbCancel, mrCancel }, { mbAbort, mrAbort },
              { mbRetry, mrRetry }, { mbIgnore, mrIgnore }, { mbAll, mrAll } };
    // The first listed button that the box has wins, so a box with Yes, No and Cancel answers
    // mrYes.
    for (const auto& [button, result] : order)
        if (buttons.Contains(button))
            return result;
    return mrOk;
}

int THeadlessWidgetset::MessageBox(
    const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    FMessageBoxes.push_back({ text, type, buttons, helpContext });
    // Called after the box is recorded and before its answer is chosen.
    if (FUnattended)
        FUnattended(text);
    if (!FScriptedAnswers.empty()) {
        int answer = FScriptedAnswers.front();
        FScriptedAnswers.erase(FScriptedAnswers.begin());
        return answer;
    }
    return DefaultAnswer(buttons);
}

} // namespace vcl
