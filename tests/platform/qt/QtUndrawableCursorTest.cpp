// The editor dialog on the Qt backend with a cursor whose icon cannot be drawn (its header
// says 0 steps, though it holds a frame): the error of its cell's painting is told once, after
// the painting, and the dialog goes on answering, so that the cursor can be deleted.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "builders/AniBuilder.h"
#include "platform/qt/QtWidgetset.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestDesigner.h"
#include "tests/support/TestPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace {

using namespace anitest;

vcl::TQtWidgetset& QtBackend()
{
    return dynamic_cast<vcl::TQtWidgetset&>(vcl::Widgetset());
}

// Qt's warnings while a test runs: a box opened inside a paint shows as "endPaint() called
// with active painter".
QStringList& Warnings()
{
    static QStringList warnings;
    return warnings;
}

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        Warnings() << text;
}

// Answers every message box that opens, as a person clicking its OK, and keeps what it said.
class TBoxAnswerer {
public:
    TBoxAnswerer()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible() || FAnswered.contains(box))
                    continue;
                FAnswered << box;
                Texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        FTimer.start(20);
    }
    QStringList Texts;

private:
    QTimer FTimer;
    QList<QPointer<QMessageBox>> FAnswered;
};

class QtUndrawableCursor : public testing::Test {
protected:
    void SetUp() override
    {
        Temp.UseAsTmpDir();
        Warnings().clear();
        FPreviousHandler = qInstallMessageHandler(KeepWarning);
        List = std::make_unique<ANICursorList::TANICursorList>(nullptr);
        Ani ani;
        ani.Info("No steps", "someone").Anih(0, 10, 1).List("fram").Frame(4, 4, 0xFFFF0000u).End();
        Bytes bytes = ani.Bytes();
        std::string path = (Files.Path() / "nosteps.ani").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        List->Add(path);
        Dialog = std::make_unique<ANICursorListDlg::TANICursorListEditorDlg>(nullptr);
        Dialog->FCursorList = List.get();
        Dialog->FDesigner = &Designer;
    }
    void TearDown() override
    {
        qInstallMessageHandler(FPreviousHandler);
        Dialog.reset();
        List.reset();
    }

    QTableView* Grid()
    {
        return dynamic_cast<QTableView*>(QtBackend().WindowWidget(Dialog->StringGrid->Handle()));
    }
    // Runs the event loop (the dialog's modal one, from which this is called) for a while.
    static void Settle(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    ScopedTempDir Files;
    ScopedTempDir Temp;
    TTestDesigner Designer;
    std::unique_ptr<ANICursorList::TANICursorList> List;
    std::unique_ptr<ANICursorListDlg::TANICursorListEditorDlg> Dialog;
    QtMessageHandler FPreviousHandler = nullptr;
};

TEST_F(QtUndrawableCursor, TheErrorIsToldOnceAfterPaintingAndDeleteStillRemovesTheCursor)
{
    ASSERT_EQ(List->GetCount(), 1);
    TBoxAnswerer answerer;
    bool looked = false;
    QtBackend().PostCall([&] {
        Settle(300);
        // Every paint of the icon cell fails again.
        for (int i = 0; i < 5; ++i) {
            Grid()->viewport()->repaint();
            Settle(60);
        }
        QRect cell = Grid()->visualRect(Grid()->model()->index(0, 1));
        QImage picture = Grid()->viewport()->grab().toImage();
        QPoint inside = cell.topLeft() + QPoint(cell.height() / 2, cell.height() / 2);
        // No icon: no white square of the brush, only the selected row's own colour.
        EXPECT_NE(picture.pixelColor(inside), QColor(Qt::white));
        EXPECT_EQ(
            picture.pixelColor(inside), picture.pixelColor(cell.topLeft() + QPoint(cell.width() - 3, 2)));
        QtBackend().SimulateClick(Dialog->ButtonDelete->Handle());
        EXPECT_EQ(List->GetCount(), 0);
        Settle(100);
        looked = true;
        QtBackend().SimulateClick(Dialog->ButtonClose->Handle());
    });
    EXPECT_EQ(Dialog->ShowModal(), vcl::mrOk);
    EXPECT_TRUE(looked);
    // The list's index error, of the step that the cursor has not.
    EXPECT_EQ(answerer.Texts.join(QLatin1Char('|')).toStdString(), "List index out of bounds (-1)");
    for (const QString& warning : Warnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("active painter"))) << warning.toStdString();
}

} // namespace
