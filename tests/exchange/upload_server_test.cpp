// The upload window against the test server: one request per file to the
// right endpoint, progress to the end, failed files marked and counted, and
// a stop that cancels the request in progress and starts no other.

#include "ExchangeTestSupport.h"

#include "exchange/UploadPicture.h"
#include "script/host/ScriptHost.h"
#include "support/ServerSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

namespace {

using borvik::test::Fault;

struct TFiles {
    QTemporaryDir Dir;
    QStringList Make(const QStringList& Names)
    {
        QStringList Paths;
        for (const QString& Name : Names) {
            QFile F(Dir.filePath(Name));
            EXPECT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("bytes of " + Name.toUtf8());
            Paths << F.fileName();
        }
        return Paths;
    }
};

bool WaitFor(const std::function<bool()>& Done, int Ms = 15000)
{
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < Ms)
        QTest::qWait(10);
    return Done();
}

} // namespace

TEST(UploadServer, ThreeBannersThreeRequestsAndTheWindowClosesItself)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("upl"));
    TFiles Files;
    auto* W = new TDialogUploadPicture;
    QPointer<TDialogUploadPicture> Guard(W);
    W->setAttribute(Qt::WA_DeleteOnClose);
    W->FileList = Files.Make({QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("c.png")});
    W->show();
    EXPECT_EQ(W->windowTitle(), QStringLiteral("Image upload"));
    // Slovak entries; the folder sent is the stored name.
    QStringList Entries;
    for (int i = 0; i < W->CategoryComboBox->count(); ++i)
        Entries << W->CategoryComboBox->itemText(i);
    EXPECT_EQ(Entries, (QStringList{"Obrázok", "Produkt", "Banner", "Ikona"}));
    EXPECT_EQ(W->CategoryLabel->text(), "Priečinok na serveri:");
    W->CategoryComboBox->setCurrentIndex(W->CategoryComboBox->findData(QStringLiteral("banner")));
    W->OkButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !Guard; })) << "the window did not close itself";
    const QJsonArray Rows = Session.Sql(
        QStringLiteral("SELECT endpoint, folder, file_name FROM test_uploads ORDER BY file_name"));
    ASSERT_EQ(Rows.size(), 3);
    for (const auto& R : Rows) {
        EXPECT_EQ(R.toObject().value(QStringLiteral("endpoint")).toString(), QStringLiteral("uploadproductimage"));
        EXPECT_EQ(R.toObject().value(QStringLiteral("folder")).toString(), QStringLiteral("banner"));
    }
    EXPECT_EQ(Rows[2].toObject().value(QStringLiteral("file_name")).toString(), QStringLiteral("c.png"));
}

TEST(UploadServer, DocumentsGoToTheirEndpointAndAFailedFileIsMarked)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("upd"));
    TFiles Files;
    TDialogUploadPicture W;
    W.IsDocument = true;
    W.FileList = Files.Make({QStringLiteral("one.pdf"), QStringLiteral("two.pdf")});
    W.FileList.insert(1, Files.Dir.filePath(QStringLiteral("gone.pdf"))); // does not exist
    W.show();
    EXPECT_EQ(W.windowTitle(), QStringLiteral("Document upload"));
    EXPECT_FALSE(W.CategoryComboBox->isVisible());
    Fault F = borvik::test::faultOn(QStringLiteral("uploaddocs"), 500);
    Session.setFault(F); // the first document fails on the server
    W.OkButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !W.WorkerRunning() && W.windowTitle().startsWith(QStringLiteral("Upload")); }));
    QTest::qWait(1200); // the close timer has run: the window stays
    EXPECT_TRUE(W.isVisible());
    EXPECT_EQ(W.FailedCount(), 2);
    EXPECT_EQ(W.FailedFiles(), QStringList({QStringLiteral("one.pdf"), QStringLiteral("gone.pdf")}));
    EXPECT_EQ(W.windowTitle(), QStringLiteral("Upload done, 2 of 3 files failed."));
    EXPECT_EQ(W.ProgressBar->value(), 3);
    EXPECT_EQ(Session.Statements(QStringLiteral("uploaddocs")).size(), 2); // the missing file sent nothing
    // The file names went out without their folders.
    for (const auto& R : Session.Sql(QStringLiteral("SELECT endpoint, file_name FROM test_uploads"))) {
        EXPECT_EQ(R.toObject().value(QStringLiteral("endpoint")).toString(), QStringLiteral("uploaddocs"));
        EXPECT_FALSE(R.toObject().value(QStringLiteral("file_name")).toString().contains(u'/'));
    }
}

TEST(UploadServer, StopAnswersNoThenYesAndNoFurtherFileStarts)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("ups"));
    TFiles Files;
    QList<TScriptAnswer> Answers{TScriptAnswer::No, TScriptAnswer::Yes};
    QStringList Asked;
    TDialogUploadPicture* W = nullptr;
    int StartedDuringQuestion = -1;
    TScriptServices S;
    S.Message = [&](TScriptMessageKind, const QString& Text) {
        Asked << Text;
        if (Asked.size() == 1) {
            // The upload pauses while the question is open: the first file
            // ends, the second does not start.
            WaitFor([&] { return !W->WorkerRunning(); });
            QTest::qWait(300);
            StartedDuringQuestion = int(Session.Statements(QStringLiteral("uploadproductimage")).size());
            EXPECT_FALSE(W->WorkerRunning());
            Session.setFault(borvik::test::dropOn(QStringLiteral("uploadproductimage"), 800)); // a slow second one
        }
        return Answers.takeFirst();
    };
    TScopedScriptServices Scope(S);
    W = new TDialogUploadPicture;
    QPointer<TDialogUploadPicture> Guard(W);
    W->setAttribute(Qt::WA_DeleteOnClose);
    W->FileList = Files.Make({QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("3.png")});
    W->show();
    Session.setFault(borvik::test::dropOn(QStringLiteral("uploadproductimage"), 800)); // a slow first request
    W->OkButtonClick();
    QTest::qWait(200);
    QTest::keyClick(W, Qt::Key_Escape); // asks too; No: goes on
    EXPECT_EQ(StartedDuringQuestion, 1);
    EXPECT_TRUE(W->isVisible());
    // After "Nie" the next file is on its way.
    EXPECT_TRUE(W->WorkerRunning());
    ASSERT_TRUE(WaitFor([&] { return Session.Statements(QStringLiteral("uploadproductimage")).size() == 2; }));
    W->close(); // Yes: stops, cancelling the current file's request
    EXPECT_TRUE(Guard && W->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !Guard; }));
    EXPECT_EQ(Asked, QStringList({QStringLiteral("Terminate uploading?"), QStringLiteral("Terminate uploading?")}));
    // The third file never started.
    QTest::qWait(300);
    EXPECT_EQ(Session.Statements(QStringLiteral("uploadproductimage")).size(), 2);
}
