/*
 * Shows a modal message box and turns the button the user clicked into the caller's result code.
 * The message type selects the icon and the caption, while a fixed table pairs each requested
 * button with its Qt counterpart and its result. The buttons are remembered as they are added, and
 * after the box closes the clicked one is looked up among them.
 */
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace vcl {

// A custom type leaves the switch and gets no icon.
static QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// A custom type has no caption of its own and shows the application's name.
static QString CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return QCoreApplication::applicationName();
}

// The last parameter is unnamed and has no effect.
int TQtWidgetset::MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    struct TChoice {
        TMsgDlgBtn Button;
        QMessageBox::StandardButton Standard;
        int Result;
    };
    // In the order the platform lays its buttons out.
    static const TChoice choices[] = { { mbYes, QMessageBox::Yes, mrYes }, { mbNo, QMessageBox::No, mrNo },
        { mbOK, QMessageBox::Ok, mrOk }, { mbCancel, QMessageBox::Cancel, mrCancel },
        { mbAbort, QMessageBox::Abort, mrAbort }, { mbRetry, QMessageBox::Retry, mrRetry },
        { mbIgnore, QMessageBox::Ignore, mrIgnore }, { mbAll, QMessageBox::NoButton, mrAll },
        { mbNoToAll, QMessageBox::NoToAll, mrNoToAll }, { mbYesToAll, QMessageBox::YesToAll, mrYesToAll },
        { mbHelp, QMessageBox::Help, mrNone } };

    QMessageBox box(IconOf(type), CaptionOf(type), AnsiToQString(text));
    std::vector<std::pair<QAbstractButton*, int>> results;
    // Qt has no standard button for mbAll. NoButton marks that entry, and a button with its own
    // text is added instead.
    for (const TChoice& choice : choices) {
        if (!buttons.Contains(choice.Button))
            continue;
        QAbstractButton* button = choice.Standard != QMessageBox::NoButton
            ? box.addButton(choice.Standard)
            : box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
        results.emplace_back(button, choice.Result);
    }
    // With no button requested, an OK button is added, so the box can be answered.
    if (results.empty())
        results.emplace_back(static_cast<QAbstractButton*>(box.addButton(QMessageBox::Ok)), mrOk);
    box.exec();
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button)
            return result;
    // Reached when the clicked button is none of those recorded.
    return mrCancel;
}

} // namespace vcl
