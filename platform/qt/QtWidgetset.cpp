#include "platform/qt/QtWidgetset.h"

#include "platform/Classes/SysUtils.h"
#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vcl {

TQtWidgetset::TQtWidgetset()
    : FTimerOwner(std::make_unique<QObject>())
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw EInvalidOperation("qt: the Qt backend needs a QApplication made before it");
    // The platform's dialog font is not on Linux; this is its metric twin.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

TQtWidgetset::~TQtWidgetset()
{
    FBorrowed.clear();
    while (!FWindows.empty())
        DestroyWindowHandle(FWindows.front().get());
    FTimers.clear();
}

TQtWindowRecord* TQtWidgetset::Find(HWND window) const
{
    for (const auto& record : FWindows)
        if (record.get() == window)
            return record.get();
    return nullptr;
}

TQtWindowRecord& TQtWidgetset::Get(HWND window, const char* operation) const
{
    TQtWindowRecord* record = Find(window);
    if (record == nullptr)
        throw EInvalidOperation(std::string("qt: ") + operation + ": not a window handle");
    return *record;
}

QWidget* TQtWidgetset::WindowWidget(HWND window) const
{
    TQtWindowRecord* record = Find(window);
    return record != nullptr ? record->Outer() : nullptr;
}

HWND TQtWidgetset::CreateWindowHandle(
    IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("qt: CreateWindowHandle: a window needs a client");
    TQtWindowRecord* parentRecord = parent != nullptr ? &Get(parent, "CreateWindowHandle") : nullptr;
    auto record = std::make_unique<TQtWindowRecord>();
    record->Parent = parentRecord;
    record->Widget = new TQtWindow(client, parentRecord != nullptr ? parentRecord->Widget : nullptr);
    record->Widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    FWindows.push_back(std::move(record));
    return FWindows.back().get();
}

void TQtWidgetset::Forget(TQtWindowRecord* window)
{
    std::erase_if(FBorrowed, [window](const TBorrowedDC& borrowed) { return borrowed.Window == window; });
    std::erase_if(FWindows,
        [window](const std::unique_ptr<TQtWindowRecord>& record) { return record.get() == window; });
}

void TQtWidgetset::DestroyWindowHandle(HWND window)
{
    // Objects may outlive the backend that made their windows; freeing them must still work.
    TQtWindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    for (;;) {
        auto child = std::find_if(FWindows.begin(), FWindows.end(),
            [record](const std::unique_ptr<TQtWindowRecord>& other) { return other->Parent == record; });
        if (child == FWindows.end())
            break;
        DestroyWindowHandle(child->get());
    }
    delete record->Outer();
    Forget(record);
}

void TQtWidgetset::SetWindowBounds(HWND window, int left, int top, int width, int height)
{
    TQtWindowRecord& record = Get(window, "SetWindowBounds");
    record.Outer()->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    if (record.Kind == ckForm)
        FormBoundsChanged(record);
}

void TQtWidgetset::ShowWindowHandle(HWND window, bool visible)
{
    Get(window, "ShowWindowHandle").Outer()->setVisible(visible);
}

void TQtWidgetset::InvalidateWindow(HWND window)
{
    TQtWindowRecord& record = Get(window, "InvalidateWindow");
    if (record.Widget != nullptr && record.Native == nullptr)
        record.Widget->ClientInvalidated();
    else
        InvalidateControl(record);
}

void TQtWidgetset::UpdateWindow(HWND window)
{
    TQtWindowRecord& record = Get(window, "UpdateWindow");
    if (record.Native != nullptr) {
        UpdateControl(record);
        return;
    }
    TQtWindow* widget = record.Widget;
    if (widget->ClientInvalid()) {
        widget->ClearOverlay();
        widget->repaint();
    }
}

HDC TQtWidgetset::GetDC(HWND window)
{
    TQtWindowRecord& record = Get(window, "GetDC");
    if (record.Widget == nullptr)
        throw EInvalidOperation("qt: GetDC: a standard control is painted by the toolkit");
    FBorrowed.push_back({ &record, std::make_unique<TQtOverlayDC>(record.Widget) });
    return FBorrowed.back().DC.get();
}

int TQtWidgetset::ReleaseDC(HWND window, HDC dc)
{
    TQtWindowRecord* record = Find(window);
    auto borrowed = std::find_if(FBorrowed.begin(), FBorrowed.end(), [record, dc](const TBorrowedDC& entry) {
        return record != nullptr && entry.Window == record && entry.DC.get() == dc;
    });
    if (borrowed == FBorrowed.end())
        return 0;
    borrowed->DC->Flush();
    FBorrowed.erase(borrowed);
    return 1;
}

TTimerId TQtWidgetset::CreateTimer(std::function<void()> onTimer)
{
    TTimerId id = NewTimerId();
    auto* timer = new QTimer(FTimerOwner.get());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, FTimerOwner.get(), [this, id] { Fire(id); });
    FTimers[id] = { timer, std::move(onTimer) };
    return id;
}

void TQtWidgetset::Fire(TTimerId timer)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end() || !found->second.Timer->isActive())
        return;
    // The handler may destroy the timer, and with it the function being called.
    std::function<void()> onTimer = found->second.OnTimer;
    if (onTimer)
        onTimer();
}

void TQtWidgetset::SetTimer(TTimerId timer, bool enabled, uint32_t interval)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end())
        throw EInvalidOperation(Format("qt: SetTimer: no timer %lu", static_cast<unsigned long>(timer)));
    QTimer* qtimer = found->second.Timer;
    if (!enabled) {
        qtimer->stop();
        return;
    }
    // start() counts the interval from now; QTimer takes an int of milliseconds.
    uint32_t effective = std::clamp<uint32_t>(interval, TimerMinimumInterval, INT_MAX);
    qtimer->start(static_cast<int>(effective));
}

void TQtWidgetset::DestroyTimer(TTimerId timer)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end())
        return;
    QTimer* qtimer = found->second.Timer;
    FTimers.erase(found);
    qtimer->stop();
    // The timer may be destroyed from inside its own timeout signal.
    qtimer->deleteLater();
}

void TQtWidgetset::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtWidgetset::HandleMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace vcl
