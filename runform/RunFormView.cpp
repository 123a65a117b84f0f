#include "runform/RunFormView.h"

#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TReader.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace runform {

namespace {

std::vector<TCursorRow> RowsOf(vcl::TComponent* form)
{
    std::vector<TCursorRow> rows;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* list = dynamic_cast<ANICursorList::TANICursorList*>(form->Components(i));
        if (list == nullptr)
            continue;
        for (int k = 0; k < list->GetCount(); ++k) {
            std::string title = list->GetTitle(k).empty() ? "(untitled)" : list->GetTitle(k);
            std::string author = list->GetAuthor(k);
            rows.push_back({ list, k,
                list->Name() + " [" + std::to_string(k) + "]  " + title
                    + (author.empty() ? "" : "  by " + author),
                {} });
        }
    }
    return rows;
}

vcl::TQtWidgetset& QtBackend()
{
    return dynamic_cast<vcl::TQtWidgetset&>(vcl::Widgetset());
}

// The window's events that the rows answer: a click on a row, the wheel over them, and the
// window's resizing.
class TRowEvents : public QObject {
public:
    TRowEvents(QWidget* window, QWidget* rows, std::function<void(int, int)> clicked,
        std::function<void(int)> wheeled, std::function<void()> resized)
        : FWindow(window)
        , FRows(rows)
        , FClicked(std::move(clicked))
        , FWheeled(std::move(wheeled))
        , FResized(std::move(resized))
    {
        window->installEventFilter(this);
        rows->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FRows && event->type() == QEvent::MouseButtonPress) {
            QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            FClicked(at.x(), at.y());
        } else if (watched == FRows && event->type() == QEvent::Wheel) {
            FWheeled(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        } else if (watched == FWindow && event->type() == QEvent::Resize) {
            FResized();
        }
        return false;
    }

private:
    QWidget* FWindow;
    QWidget* FRows;
    std::function<void(int, int)> FClicked;
    std::function<void(int)> FWheeled;
    std::function<void()> FResized;
};

} // namespace

std::unique_ptr<vcl::TComponent> ReadForm(const std::string& fileName)
{
    vcl::RegisterClass(vcl::TForm1Class());
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
    std::unique_ptr<vcl::TComponent> root;
    {
        vcl::TFileStream file(fileName, vcl::fmOpenRead);
        vcl::TReader reader(&file);
        root.reset(reader.ReadRootComponent());
    }
    if (dynamic_cast<vcl::TForm*>(root.get()) == nullptr)
        throw vcl::EReadError("The form's root is not a form");
    return root;
}

TCursorRows::TCursorRows(vcl::TComponent* owner, std::vector<TCursorRow> rows)
    : vcl::TWinControl(owner)
    , FRows(std::move(rows))
{
    FBrush.SetColor(vcl::clBtnFace);
}

TCursorRows::~TCursorRows()
{
    FStarted = false;
    StopRows();
}

bool TCursorRows::RowInSight(int row) const
{
    int top = RowTop(row);
    return row >= 0 && row < RowCount() && top < Height() && top + CellSize > 0;
}

int TCursorRows::RowAt(int x, int y) const
{
    if (x < CellLeft || x >= Width())
        return -1;
    int into = y + FTopOffset - Margin;
    if (into < 0 || into % RowHeight >= CellSize)
        return -1;
    int row = into / RowHeight;
    return row < RowCount() ? row : -1;
}

void TCursorRows::SetTopOffset(int offset)
{
    offset = std::clamp(offset, 0, std::max(ContentHeight() - Height(), 0));
    if (offset == FTopOffset)
        return;
    // Every row in sight moves: its cursor starts again at its new place.
    StopRows();
    FTopOffset = offset;
    Invalidate();
    if (FStarted)
        PlayRowsInSight();
}

void TCursorRows::SetBounds(int left, int top, int width, int height)
{
    if (left == Left() && top == Top() && width == Width() && height == Height())
        return;
    vcl::TWinControl::SetBounds(left, top, width, height);
    int offset = std::clamp(FTopOffset, 0, std::max(ContentHeight() - Height(), 0));
    if (offset != FTopOffset) {
        StopRows();
        FTopOffset = offset;
    }
    if (FStarted)
        PlayRowsInSight();
}

void TCursorRows::Start()
{
    FStarted = true;
    PlayRowsInSight();
}

void TCursorRows::Stop()
{
    FStarted = false;
    StopRows();
}

void TCursorRows::StopRows()
{
    for (int row : FPlaying) {
        const TCursorRow& played = FRows[static_cast<size_t>(row)];
        played.List->HideAnimation(played.Index);
    }
    FPlaying.clear();
}

void TCursorRows::PlayRowsInSight()
{
    // Rows that left sight stop; those still in it play on where they are.
    std::vector<int> stillInSight;
    for (int row : FPlaying) {
        const TCursorRow& played = FRows[static_cast<size_t>(row)];
        if (RowInSight(row))
            stillInSight.push_back(row);
        else
            played.List->HideAnimation(played.Index);
    }
    FPlaying = std::move(stillInSight);
    int first = std::max(0, (FTopOffset - Margin) / RowHeight);
    for (int row = first; row < RowCount() && RowTop(row) < Height(); ++row) {
        TCursorRow& shown = FRows[static_cast<size_t>(row)];
        if (!RowInSight(row) || !shown.Failure.empty()
            || std::find(FPlaying.begin(), FPlaying.end(), row) != FPlaying.end())
            continue;
        try {
            shown.List->Animate(shown.Index, this, CellLeft, RowTop(row), CellSize, CellSize, &FBrush, true);
            FPlaying.push_back(row);
        } catch (const std::exception& error) {
            // A start that failed half-way counts as running until it is stopped.
            shown.List->HideAnimation(shown.Index);
            shown.Failure = error.what();
            if (OnFailure)
                OnFailure(shown);
        }
    }
}

void TCursorRows::Paint(vcl::TCanvas* canvas)
{
    vcl::TWinControl::Paint(canvas);
    canvas->Font()->SetColor(vcl::clWindowText);
    if (FRows.empty()) {
        canvas->TextOut(CellLeft, Margin + 6, "The form holds no cursors.");
        return;
    }
    int textTop = (CellSize - canvas->TextHeight("Ag")) / 2;
    int first = std::max(0, (FTopOffset - Margin) / RowHeight);
    for (int row = first; row < RowCount() && RowTop(row) < Height(); ++row) {
        const TCursorRow& shown = FRows[static_cast<size_t>(row)];
        int top = RowTop(row);
        // The step painted last, which a repaint would otherwise cover until the next step.
        if (shown.Failure.empty()) {
            try {
                shown.List->DrawIcon(shown.Index, shown.List->GetCursor(shown.Index).CurrentStep(), canvas,
                    CellLeft, top, CellSize, CellSize, &FBrush);
            } catch (const std::exception&) {
                // The step cannot be drawn; its timer event reports that.
            }
        }
        canvas->Brush()->SetColor(Color());
        if (shown.Failure.empty()) {
            canvas->TextOut(TextLeft, top + textTop, shown.Text);
        } else {
            canvas->TextOut(TextLeft, top, shown.Text);
            canvas->TextOut(TextLeft, top + CellSize / 2, "Cannot be played: " + shown.Failure);
        }
    }
}

TRunningForm::TRunningForm(vcl::TForm* form)
    : FForm(form)
    , FWindow(QtBackend().WindowWidget(form->Handle()))
    , FRows(new TCursorRows(form, RowsOf(form)))
{
    FWindow->setWindowTitle(vcl::AnsiToQString(form->Name()) + QStringLiteral(" (running)"));
    int rowsInSight = std::clamp(FRows->RowCount(), 1, RowsInSightAtMost);
    // Sized before the rows have a window, so that the window is made once at its size.
    form->SetBounds(80, 80, 420, TCursorRows::Margin + rowsInSight * TCursorRows::RowHeight + 48);
    FRows->SetParent(form);
    FScrollBar = new QScrollBar(Qt::Vertical, FWindow);
    FScrollBar->setSingleStep(TCursorRows::RowHeight);
    FReset = new QPushButton(QStringLiteral("Default cursor"), FWindow);
    QObject::connect(FReset, &QPushButton::clicked, [] { vcl::Screen()->SetCursor(vcl::crDefault); });
    QObject::connect(
        FScrollBar, &QScrollBar::valueChanged, [this](int value) { FRows->SetTopOffset(value); });
    FEvents = std::make_unique<TRowEvents>(
        FWindow, RowsWidget(), [this](int x, int y) { Clicked(x, y); }, [this](int delta) { Wheeled(delta); },
        [this] { Layout(); });
    Layout();
}

TRunningForm::~TRunningForm()
{
    FEvents.reset();
    FRows->Stop();
}

QWidget* TRunningForm::RowsWidget() const
{
    return QtBackend().WindowWidget(FRows->Handle());
}

// The rows take the window but for the button's strip at the bottom, and the scroll bar's at
// the right when they do not all fit.
void TRunningForm::Layout()
{
    int width = FWindow->width(), height = FWindow->height();
    // The form's client follows the window that the user resized.
    if (FForm->Width() != width || FForm->Height() != height) {
        FForm->TakeWindowSize(width, height);
        if (QWidget* client = RowsWidget()->parentWidget(); client != FWindow)
            client->setGeometry(0, 0, width, height);
    }
    int rowsHeight = std::max(height - 48, 0);
    bool scrolls = FRows->ContentHeight() > rowsHeight;
    int barWidth = scrolls ? FScrollBar->sizeHint().width() : 0;
    FRows->SetBounds(0, 0, width - barWidth, rowsHeight);
    FScrollBar->setGeometry(width - barWidth, 0, barWidth, rowsHeight);
    FScrollBar->setRange(0, std::max(FRows->ContentHeight() - rowsHeight, 0));
    FScrollBar->setPageStep(std::max(rowsHeight, 1));
    FScrollBar->setValue(FRows->TopOffset());
    FScrollBar->setVisible(scrolls);
    FReset->setGeometry(12, rowsHeight + 8, 140, 28);
}

void TRunningForm::Show()
{
    FReset->show();
    // Started while the window is hidden, the rows' first steps are shown by the window's
    // first painting rather than each by one of its own.
    FRows->Start();
    // A form is hidden until it is shown, as a finished program shows its main form.
    FForm->Show();
}

void TRunningForm::Clicked(int x, int y)
{
    int row = FRows->RowAt(x, y);
    if (row < 0)
        return;
    const TCursorRow& clicked = FRows->Row(row);
    clicked.List->SetCursor(clicked.Index);
    if (OnCursorSet)
        OnCursorSet(clicked);
}

// A notch of the wheel (120 of its eighths of a degree) moves the rows by one, so that they stay
// where a notch puts them; finer wheels add up to notches.
void TRunningForm::Wheeled(int delta)
{
    FWheelRest += delta;
    int notches = FWheelRest / 120;
    FWheelRest -= notches * 120;
    if (notches != 0)
        FScrollBar->setValue(FScrollBar->value() - notches * TCursorRows::RowHeight);
}

QImage TRunningForm::CellPicture(int row) const
{
    return RowsWidget()
        ->grab(QRect(TCursorRows::CellLeft, FRows->RowTop(row), TCursorRows::CellSize, TCursorRows::CellSize))
        .toImage();
}

} // namespace runform
