#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "platform/qt/QtWindow.h"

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

// The answer of a box that nobody answers now: its OK where it has one (the only button of an
// error box), as if cancelled otherwise.
static int UnansweredResult(TMsgDlgButtons buttons)
{
    return buttons.Contains(mbOK) || buttons.Empty() ? mrOk : mrCancel;
}

int TQtWidgetset::MessageBox(
    const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    if (QWidget* painting = TQtPaintScope::Painting()) {
        // A box asked for while a window paints opens after the painting. A window whose
        // painting failed fails the same way at every paint: each text is shown once a window.
        static const char* const shownProperty = "vclPaintingMessages";
        QString key = AnsiToQString(text);
        QStringList shown = painting->property(shownProperty).toStringList();
        if (!shown.contains(key)) {
            shown << key;
            painting->setProperty(shownProperty, shown);
            PostCall(
                [this, text, type, buttons, helpContext] { MessageBox(text, type, buttons, helpContext); });
        }
        return UnansweredResult(buttons);
    }
    if (FUnattended) {
        ++FUnattendedMessages;
        FUnattended(text);
        return UnansweredResult(buttons);
    }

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
    for (const TChoice& choice : choices) {
        if (!buttons.Contains(choice.Button))
            continue;
        QAbstractButton* button = choice.Standard != QMessageBox::NoButton
            ? box.addButton(choice.Standard)
            : box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
        results.emplace_back(button, choice.Result);
    }
    if (results.empty())
        results.emplace_back(static_cast<QAbstractButton*>(box.addButton(QMessageBox::Ok)), mrOk);
    box.exec();
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

} // namespace vcl
