// Every report's and export's failure message as the program shows it, through
// the report buttons of the main window: the last line of the text stands inside
// the visible part of the message window, with nothing to scroll to. Registered
// once per screen set-up (see screens/).
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <memory>
#include <optional>

#include "reports/report_files.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/pages/export_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::DevServer;

namespace {

// The last line of the view's text, in the coordinates of the view's viewport.
QRect LastLine(const MessageText* view)
{
    const QTextBlock block = view->document()->lastBlock();
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const QPointF blockAt = view->document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QRect inDocument = line.naturalTextRect().translated(blockAt).toAlignedRect();
    return inDocument.translated(0, -view->verticalScrollBar()->value());
}

} // namespace

class ReportMessageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lastLineOfEveryFailureIsVisible_data();
    void lastLineOfEveryFailureIsVisible();

private:
    QTemporaryDir m_home;
    QStringList m_opened;
    std::optional<ScopedSeam<bool(const QString&)>> m_opener;
};

void ReportMessageTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    const QString appDir = m_home.filePath("app");
    QVERIFY(QDir().mkpath(appDir + "/data"));
    QVERIFY(QDir().mkpath(appDir + "/export"));
    const QDir templates(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/data");
    for (const QString& name : templates.entryList({"*.xls"}, QDir::Files))
        QVERIFY(QFile::copy(templates.filePath(name), appDir + "/data/" + name));
    SetAppDirForTesting((appDir + "/").toStdString());
    m_opener.emplace(WorkbookOpener::seam(), RecordOpenedInto(m_opened));

    // The server stops after the login: every report fails with its longest
    // everyday message, the report's name and the address that does not answer.
    {
        DevServer server({"--seed", "demo", "--orgs", "5", "--cases", "50"});
        QVERIFY(ConnectAsSupervisor(m_home, server));
        QVERIFY(OpenMainWindow());
    }
    for (TfrOP* frame : {frmMain->statisticsPage()->frStatOP(), frmMain->exportPage()->frExportOP()}) {
        frame->dedtBegin->setDate(QDate(2025, 1, 1));
        frame->dedtEnd->setDate(QDate(2025, 5, 31));
    }
}

void ReportMessageTest::cleanupTestCase()
{
    CloseMainWindow();
    FinalizeUnits();
    m_opener.reset();
}

void ReportMessageTest::lastLineOfEveryFailureIsVisible_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text"); // shown as it stands when there is no button
    for (const char* button :
         {"btnStatPril1", "btnStatPril2", "btnStatPril2CGIE", "btnStatPril3", "btnStatRemaining",
          "btnStatObrab", "PngSpeedButton1", "btnExportExcel", "btnExportListUnic", "btnExportExcelPodZabol"})
        QTest::newRow(button) << QString::fromUtf8(button) << QString();
    // A list longer than a sheet holds.
    try {
        CheckListFitsSheet(MaxSheetRows + 1000);
        QFAIL("a list longer than a sheet passed");
    } catch (const std::exception& e) {
        QTest::newRow("list cut off") << QString() << QString::fromUtf8(e.what());
    }
}

void ReportMessageTest::lastLineOfEveryFailureIsVisible()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QRect lastLine;
    QRect visible;
    int scrollRange = -1;
    ModalDriver driver;
    driver.then([&](TfrmMessage* window) {
        const MessageText* view = window->lblError;
        lastLine = LastLine(view);
        lastLine.moveTopLeft(view->viewport()->mapTo(window, lastLine.topLeft()));
        visible = QRect(view->viewport()->mapTo(window, QPoint(0, 0)), view->viewport()->size()) &
                  window->rect();
        scrollRange = view->verticalScrollBar()->maximum();
        PressKey(window, Qt::Key_Escape);
    });
    if (button.isEmpty()) {
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), text);
    } else {
        auto* reportButton = frmMain->findChild<QToolButton*>(button);
        QVERIFY(reportButton != nullptr);
        QTest::mouseClick(reportButton, Qt::LeftButton);
        QVERIFY(m_opened.isEmpty());
    }
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const QString shown = driver.seen().front().errorText;
    if (button.isEmpty())
        QCOMPARE(shown, text);
    else
        QVERIFY2(shown.contains(QStringLiteral("Сервер не отвечает")), qPrintable(shown));
    QVERIFY2(visible.contains(lastLine),
             qPrintable(QStringLiteral("%1: the last line at %2,%3 %4x%5 in %6x%7")
                            .arg(shown)
                            .arg(lastLine.x())
                            .arg(lastLine.y())
                            .arg(lastLine.width())
                            .arg(lastLine.height())
                            .arg(visible.width())
                            .arg(visible.height())));
    QCOMPARE(scrollRange, 0); // nothing above the first line either
}

TRIMELON_QTEST_MAIN(ReportMessageTest)
#include "report_message_test.moc"
