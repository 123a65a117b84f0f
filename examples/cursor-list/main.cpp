// cursor-list FILE.ani... [--quit-after MS]: a window that plays each cursor of a list in turn
// and shows it as the pointer, two seconds each, until the window is closed.
#include <ANICursorList/TANICursorList.h>
#include <platform/Controls/TApplication.h>
#include <platform/Controls/TForm.h>
#include <platform/Controls/TScreen.h>
#include <platform/Controls/TTimer.h>
#include <platform/headless/HeadlessWidgetset.h>
#include <platform/qt/QtWidgetset.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using ANICursorList::TANICursorList;

// Steps through the list on a timer: the pointer and the animation in the window follow.
class TShow : public vcl::TObject {
public:
    TShow(TANICursorList* cursors, vcl::TForm* form)
        : FCursors(cursors)
        , FForm(form)
    {
        Select(0);
    }
    void Next(vcl::TObject*) { Select((FIndex + 1) % FCursors->GetCount()); }

private:
    void Select(int index)
    {
        FCursors->HideAnimation(FIndex);
        FIndex = index;
        FCursors->SetCursor(index); // screen cursor index + 1, for the whole application
        FCursors->Animate(index, FForm, 16, 16, 64, 64, &FBrush, true);
    }
    TANICursorList* FCursors;
    vcl::TForm* FForm;
    vcl::TBrush FBrush;
    int FIndex = 0;
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    int status = 0;
    {
        auto form = std::make_unique<vcl::TForm>(nullptr);
        form->SetBounds(0, 0, 96, 96);
        // The form owns the list; Add reads a file and registers every cursor of the list.
        auto* cursors = new TANICursorList(form.get());
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc)
                QTimer::singleShot(std::atoi(argv[++i]), [&form] { form->SetVisible(false); });
            else
                cursors->Add(argv[i]);
        }
        if (cursors->GetCount() == 0) {
            std::fprintf(stderr, "usage: cursor-list FILE.ani... [--quit-after MS]\n");
            status = 2;
        } else {
            TShow show(cursors, form.get());
            vcl::TTimer timer(nullptr);
            timer.SetInterval(2000);
            timer.SetOnTimer(vcl::TNotifyEvent::Bind(&show, &TShow::Next));
            while (form->Visible())
                vcl::Application()->HandleMessage();
            cursors->HideAnimations();
        }
    }
    // The platform's windows and timers go before the QApplication.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}
