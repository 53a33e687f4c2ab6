/*
 * Drives the main window through start-up, polling, menu commands and shutdown against a real test
 * database and a fake in-process module. Every message box is answered through the dialog
 * responder, and private widgets are read through an accessor struct. MainWindowTest moves into a
 * fresh working folder, where the settings, the error file and the journal land, and seeds one
 * active pump for origin 1. It builds windows through Window(), which destroys any earlier window
 * first. MainWindowOutage and the wait test instead use a scratch server that the test stops,
 * freezes and restarts. LogViewReading feeds twelve-line fills straight into the window's log view
 * and finds lines on screen by their text.
 */
#include "FakeModule.h"
#include "QtPrinters.h"
#include "TestDb.h"
#include "Wait.h"
#include "app/MainWindow.h"
#include "journal/Journal.h"
#include "store/Regional.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

namespace tw {

// The window's components, for the tests' eyes only.
struct MainWindowInside {
    // Each accessor hands out a pointer or reference into the window, valid only while that window
    // lives; the fixtures reset the window before the module or folder it uses goes.
    static QLabel *Label1(TfrmTankWarden &w) { return w.Label1; }
    static QLabel *Label2(TfrmTankWarden &w) { return w.Label2; }
    static QPlainTextEdit *Memo1(TfrmTankWarden &w) { return w.Memo1; }
    static QSystemTrayIcon *nid(TfrmTankWarden &w) { return w.nid; }
    static const std::vector<qint32> &bombas(TfrmTankWarden &w) { return w.bombas; }
    static qint32 posto_real(TfrmTankWarden &w) { return w.posto_real; }
    static qint32 posto_aux(TfrmTankWarden &w) { return w.posto_aux; }
    // The database connection's own state, read after "Sair" to show the connection was closed.
    static bool Connected(TfrmTankWarden &w) { return w.ZConnection1.Connected(); }
    static const QString &LastBalloon(TfrmTankWarden &w) { return w.lastBalloon_; }
    static LogView &Log(TfrmTankWarden &w) { return *w.log_; }
};

} // namespace tw

namespace {

using In = tw::MainWindowInside;

// The main window against a real database and an in-process module. Message boxes are
// answered by the test; the error file and the journal land in a folder of the test's own.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current folder changes before anything else, because the error file and the journal
        // are placed in the working folder.
        previousDir = QDir::currentPath();
        QDir::setCurrent(work.path());
        // The responder records every box and returns the fixture's `answer`, so a test sets
        // `answer` before the action that asks.
        tw::Dialogs::SetResponder([this](const tw::Dialogs::Shown &box) {
            shown.push_back(box);
            return answer;
        });
        // Pump 3 of origin 1 with nozzle code '01' is the only active pump, so a fill coded "01"
        // maps to pump 3 and any other code is outside the map.
        db.Exec("INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, ativa) VALUES "
                "(3, 1, '01', 1, 'S');"
                "INSERT INTO caixa (origem, data, turno) VALUES (1, '2026-12-11', 1)");
    }

    void TearDown() override {
        // The window goes first, while the responder and the folder it may still use exist; then
        // the process-wide responder and current folder are restored for later tests.
        window.reset();
        tw::Dialogs::SetResponder(nullptr);
        QDir::setCurrent(previousDir);
    }

    // Settings for this test's database; `bombas` replaces the [Bombas] section.
    void WriteSettings(const QString &bombas = QStringLiteral("Empresa=1\nAuxiliar=2\n"
                                                              "Socket=10.1.2.3:7000\n"),
                       bool withDatabase = true, const tw::ConnectionSettings *server = nullptr) {
        // With no server given, the test database's own settings are written; tests pass a copy
        // with a wrong password or port to make the connection fail.
        const tw::ConnectionSettings s = server ? *server : db.Settings();
        QString text = QStringLiteral("[Bombas]\n") + bombas + QStringLiteral("[Mysql]\nHost=") +
                       s.host + QStringLiteral("\nPort=") + QString::number(s.port) +
                       QStringLiteral("\nUser=") + s.user + QStringLiteral("\nPassword=") +
                       s.password + QLatin1Char('\n');
        // Leaving out Database lets the connection succeed while the pump-map query runs with no
        // database selected.
        if (withDatabase) {
            text += QStringLiteral("Database=") + s.database + QLatin1Char('\n');
        }
        QFile f(work.filePath(QStringLiteral("tankwarden.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    tw::TfrmTankWarden &Window(tw::Module *withModule) {
        tw::MainWindowDeps deps;
        deps.module = withModule;
        // The module path and the load error are fixed so that the module-failure messages in the
        // start-up test can be matched word for word.
        deps.modulePath = QStringLiteral("/opt/tankwarden/libautomacao.so");
        deps.moduleError =
            QStringLiteral("libautomacao.so: cannot open shared object file: No such file");
        deps.waitSeconds = waitSeconds;
        deps.settingsPath = work.filePath(QStringLiteral("tankwarden.ini"));
        deps.executablePath = QCoreApplication::applicationFilePath();
        // Records a stuck capture thread instead of ending the process, so a test can check that
        // it did not happen.
        deps.endWhenStuck = [this] { stuck = true; };
        // The previous window is destroyed before the new one is built, so at most one exists at a
        // time.
        window.reset();
        window = std::make_unique<tw::TfrmTankWarden>(deps);
        return *window;
    }
    tw::TfrmTankWarden &Window() { return Window(&module); }

    // The raw text carries the nozzle code, so the log view shows which fill a line came from.
    static tw::TFillReading Fill(const QString &code, double totaliser = 100) {
        tw::TFillReading f;
        f.codigo_bico = code;
        f.valor_total = 100000;
        f.quantidade = 2;
        f.valor_unitario = 50000;
        f.hora = QStringLiteral("09:30");
        f.texto_bruto = QStringLiteral("raw ") + code;
        f.encerrante = totaliser;
        return f;
    }

    QString ErrorFileText() const {
        QFile f(work.filePath(QStringLiteral("bomba.txt")));
        // A missing or unreadable error file yields an empty string, which the tests read as
        // nothing filed.
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    bool RowsInBicos(const char *count) {
        // Rows are written on the capture thread, so the count is polled until it matches; it
        // comes back as text, hence the string argument.
        return twtest::WaitFor([&] { return db.Scalar("SELECT COUNT(*) FROM bicos") == count; });
    }

    QTemporaryDir work;
    QString previousDir;
    twtest::TestDb db;
    tw::FakeModule module;
    std::vector<tw::Dialogs::Shown> shown;
    int answer = tw::Dialogs::Ok;
    bool stuck = false;
    // Zero means start-up does not wait for an unreachable database; only the wait test raises it.
    int waitSeconds = 0;
    std::unique_ptr<tw::TfrmTankWarden> window;
};

// Each cause of the two checked start-up failures: the box keeps its text, the cause goes
// beneath it, and the same line reaches the error file, so a start from the menu leaves a trace.
TEST_F(MainWindowTest, AStartUpThatCannotGoOnSaysWhyAndWhere) {
    const QString ini = work.filePath(QStringLiteral("tankwarden.ini"));
    const QString used = QStringLiteral("Configuração: ") + ini + QLatin1Char('.');
    const QString module = QStringLiteral("(módulo /opt/tankwarden/libautomacao.so).");
    const tw::ConnectionSettings s = db.Settings();
    // The prefix ends at "SQL Error: ", so each database case appends the server's own wording and
    // checks only the start of the text.
    const QString server =
        QStringLiteral("O servidor MySQL 127.0.0.1:%1 (banco \"%2\", usuário \"%3\") "
                       "respondeu: SQL Error: ")
            .arg(s.port)
            .arg(s.database, s.user);
    // One start-up failure: which settings are written, which box must appear, and how its
    // informative text begins and ends.
    struct Case {
        const char *what;
        std::optional<QString> bombas; // the [Bombas] section; none: no settings file at all
        bool moduleLoads;
        std::optional<QString> password; // a wrong one
        int port;                        // 0: the test server's
        const char *box;
        QString cause; // the start of the informative text
        QString causeEnd;
    };
    const QString kModuleBox = QStringLiteral("Modulo de automação não encontrado!");
    const QString kDatabaseBox = QStringLiteral("Aplicativo sem acesso ao MySQL!");
    const Case cases[] = {
        {"no settings file", std::nullopt, true, std::nullopt, 0, "module",
         QStringLiteral("O concentrador em \"127.0.0.1\" não respondeu ") + module,
         QStringLiteral(
             " Configuração: nenhum arquivo de configuração (%1); valores padrão usados.")
             .arg(ini)},
        {"the concentrator down", QStringLiteral("Socket=10.1.2.3:7000\n"), true, std::nullopt, 0,
         "module", QStringLiteral("O concentrador em \"10.1.2.3:7000\" não respondeu ") + module,
         QLatin1Char(' ') + used},
        {"a comment after the address", QStringLiteral("Socket=127.0.0.1:7200 ; concentrador\n"),
         true, std::nullopt, 0, "module",
         QStringLiteral("O concentrador em \"127.0.0.1:7200 ; concentrador\" não respondeu ") +
             module,
         QLatin1Char(' ') + used},
        {"a serial port that does not answer", QStringLiteral("ViaSerial=S\nSerial=3\n"), true,
         std::nullopt, 0, "module",
         QStringLiteral("O concentrador na porta serial 3 não respondeu ") + module,
         QLatin1Char(' ') + used},
        {"the module file missing", QStringLiteral("Socket=10.1.2.3:7000\n"), false, std::nullopt,
         0, "module",
         QStringLiteral("O módulo /opt/tankwarden/libautomacao.so não pôde ser carregado: "
                        "libautomacao.so: cannot open shared object file: No such file."),
         QLatin1Char(' ') + used},
        {"a wrong password", QStringLiteral("Empresa=1\n"), true, QStringLiteral("wrong"), 0,
         "database", server + QStringLiteral("Access denied for user"), QLatin1Char(' ') + used},
        {"no server on the port", QStringLiteral("Empresa=1\n"), true, std::nullopt, 1, "database",
         QStringLiteral("O servidor MySQL 127.0.0.1:1 (banco \"%1\", usuário \"%2\") respondeu: "
                        "SQL Error: Can't connect to server on '127.0.0.1'")
             .arg(s.database, s.user),
         QLatin1Char(' ') + used},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first, so a case without settings meets no file and the error
        // file holds only this case's line.
        QFile::remove(ini);
        QFile::remove(work.filePath(QStringLiteral("bomba.txt")));
        if (c.bombas) {
            tw::ConnectionSettings settings = s;
            settings.password = c.password.value_or(s.password);
            settings.port = c.port ? c.port : s.port;
            WriteSettings(*c.bombas, true, &settings);
        }
        tw::FakeModule link;
        // The fake link opens only in the database cases, so they get past the module step; the
        // module cases fail the link or, when the module does not load, get a null module.
        link.setLinkResult(QString::fromLatin1(c.box) == QLatin1String("database"));
        shown.clear();
        EXPECT_FALSE(Window(c.moduleLoads ? &link : nullptr).FormCreate());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromLatin1(c.box) == QLatin1String("module")
                                     ? kModuleBox
                                     : kDatabaseBox);
        EXPECT_EQ(shown[0].title, QStringLiteral("Pistalon"));
        EXPECT_TRUE(shown[0].informative.startsWith(c.cause)) << shown[0].informative.toStdString();
        EXPECT_TRUE(shown[0].informative.endsWith(c.causeEnd))
            << shown[0].informative.toStdString();
        const QStringList filed = ErrorFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(filed.size(), 1);
        // The filed line, past its first 20 characters, must equal the box text and its
        // informative text joined by a space.
        EXPECT_EQ(filed[0].mid(20), shown[0].text + QLatin1Char(' ') + shown[0].informative);
        // The window is destroyed while `link`, which it points to, still exists.
        window.reset();
    }
}

// A settings file in `work` for main station 1 on the given server; its path.
QString WriteStationSettings(const QTemporaryDir &work, const tw::ConnectionSettings &s) {
    const QString path = work.filePath(QStringLiteral("tankwarden.ini"));
    QFile ini(path);
    // EXPECT is used rather than ASSERT because gtest's fatal assertions need a function returning
    // void.
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Bombas]\nEmpresa=1\n[Mysql]\nHost=%1\nPort=%2\nUser=%3\n"
                             "Password=%4\nDatabase=%5\n")
                  .arg(s.host)
                  .arg(s.port)
                  .arg(s.user, s.password, s.database)
                  .toUtf8());
    return path;
}

// Started at log-in after a power cut, the program waits for a database still booting.
TEST(MainWindowWait, ADatabaseThatComesUpDuringTheWaitIsUsed) {
    twtest::ScratchServer server;
    twtest::TestDb db(server.Info());
    db.Exec("INSERT INTO cad_bomba (bomba, origem, equivalente, ativa) VALUES (3, 1, '01', 'S')");
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    const QString ini = WriteStationSettings(work, db.Settings());
    std::vector<tw::Dialogs::Shown> shown;
    tw::Dialogs::SetResponder([&shown](const tw::Dialogs::Shown &box) {
        shown.push_back(box);
        return tw::Dialogs::Ok;
    });
    tw::FakeModule module;
    tw::MainWindowDeps deps;
    deps.module = &module;
    deps.settingsPath = ini;
    deps.executablePath = QCoreApplication::applicationFilePath();
    // Two minutes leaves start-up room to keep retrying while the server is down.
    deps.waitSeconds = 120;
    server.Down();
    auto window = std::make_unique<tw::TfrmTankWarden>(deps);
    QString tipWhileWaiting;
    // The timer fires during FormCreate's wait: the tooltip is read while the window still waits,
    // then the server comes up so that the wait ends in success.
    QTimer::singleShot(1500, [&] {
        tipWhileWaiting = In::nid(*window)->toolTip();
        server.Up();
    });
    EXPECT_TRUE(window->FormCreate());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(tipWhileWaiting.startsWith(QStringLiteral("Quorix\nAguardando o banco de dados")))
        << tipWhileWaiting.toStdString();
    EXPECT_TRUE(window->Polling());
    EXPECT_EQ(In::nid(*window)->toolTip(), QStringLiteral("Quorix"));

    // with no time left the box comes as before, after the wait
    window.reset();
    server.Down();
    // Two seconds with the server down runs the wait out, and only then does the box appear.
    deps.waitSeconds = 2;
    window = std::make_unique<tw::TfrmTankWarden>(deps);
    EXPECT_FALSE(window->FormCreate());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Aplicativo sem acesso ao MySQL!"));
    window.reset();
    // There is no fixture here, so the responder and the folder are restored by hand.
    tw::Dialogs::SetResponder(nullptr);
    QDir::setCurrent(previous);
}

TEST_F(MainWindowTest, StationCodesWithoutPumpsAreFiledAndShownWithoutABox) {
    // Origins 5 and 6 have no rows in cad_bomba, since the seed has only origin 1, so the pump map
    // is empty.
    WriteSettings(QStringLiteral("Empresa=5\nAuxiliar=6\nSocket=10.1.2.3:7000\n"));
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    EXPECT_TRUE(shown.empty()) << "an unattended start is not held up";
    EXPECT_TRUE(w.Polling());
    const QString expected = QStringLiteral(
        "Nenhuma bomba ativa em cad_bomba para as origens 5 e 6 (Empresa e Auxiliar na "
        "configuração): todo abastecimento falhará com \"fora do mapa de bombas\".");
    // The filed line, past its first 20 characters, is the message ending in CRLF.
    EXPECT_EQ(ErrorFileText().mid(20), expected + QStringLiteral("\r\n"));
    EXPECT_TRUE(In::Label2(w)->text().contains(expected)) << In::Label2(w)->text().toStdString();
}

TEST_F(MainWindowTest, StartUpLinksConnectsMapsAndRunsTheFirstCycleOnTheCaptureThread) {
    WriteSettings();
    // Queued before the window exists, so the first poll after start-up takes it.
    module.queueFill(Fill(QStringLiteral("01")));
    tw::TfrmTankWarden &w = Window();
    EXPECT_EQ(In::Label1(w)->text(), QStringLiteral("Erros: 0"));
    EXPECT_FALSE(w.Polling()) << "no polling until start-up has run";

    ASSERT_TRUE(w.FormCreate());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TankWarden by Quorix versão : 1.0.0.0"));
    EXPECT_EQ(In::nid(w)->toolTip(), QStringLiteral("Quorix"));
    EXPECT_EQ(In::posto_real(w), 1);
    EXPECT_EQ(In::posto_aux(w), 2);
    // The map is indexed by pump number up to the highest, 3, and only pump 3's slot is non-zero.
    EXPECT_EQ(In::bombas(w), (std::vector<qint32>{0, 0, 0, 1}));
    EXPECT_TRUE(w.Polling());
    ASSERT_TRUE(RowsInBicos("1"));
    // Row id 1, origin 1, pump 3: the "01" fill was mapped through the seeded pump.
    EXPECT_EQ(db.Scalar("SELECT CONCAT(id, '/', origem, '/', bico) FROM bicos"), "1/1/3");
    // The link is opened before the first poll, and in that order.
    EXPECT_EQ(module.calls().mid(0, 2),
              (QStringList{QStringLiteral("InicializaSocket(10.1.2.3:7000)"),
                           QStringLiteral("LeAbastecimento")}));
    ASSERT_TRUE(twtest::WaitFor(
        [&] { return In::Memo1(w)->toPlainText().contains(QStringLiteral("Origem1: 1")); }));
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("diario.sqlite"))))
        << "the journal lives in the working folder, beside the error file";
    // and polling goes on every 500 ms after that
    const int polls = module.count(QStringLiteral("LeAbastecimento"));
    EXPECT_TRUE(twtest::WaitFor(
        [&] { return module.count(QStringLiteral("LeAbastecimento")) >= polls + 2; }));
}

TEST_F(MainWindowTest, ALinkThatDoesNotOpenEndsTheProgramBeforeAnyPoll) {
    WriteSettings();
    // The link reports failure, so start-up ends at the module step before any poll.
    module.setLinkResult(false);
    EXPECT_FALSE(Window().FormCreate());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Modulo de automação não encontrado!"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Pistalon"));
    EXPECT_EQ(module.count(QStringLiteral("LeAbastecimento")), 0);
    EXPECT_FALSE(window->Polling());

    // a module that could not be loaded at all is told the same way
    shown.clear();
    // A null module stands for a library that could not be loaded, and it gets the same box.
    EXPECT_FALSE(Window(nullptr).FormCreate());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Modulo de automação não encontrado!"));
}

TEST_F(MainWindowTest, ADatabaseOutOfReachEndsTheProgram) {
    tw::ConnectionSettings wrong = db.Settings();
    wrong.password = QStringLiteral("wrong");
    // Only the password is wrong, so the failure comes from the server and not from a missing
    // address.
    WriteSettings(QStringLiteral("Empresa=1\n"), true, &wrong);
    module.queueFill(Fill(QStringLiteral("01")));
    EXPECT_FALSE(Window().FormCreate());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Aplicativo sem acesso ao MySQL!"));
    // The queued fill is still there, so no poll ran before start-up ended.
    EXPECT_EQ(module.pendingFills(), 1u) << "no fill taken";
    EXPECT_TRUE(In::bombas(*window).empty());
}

TEST_F(MainWindowTest, ABadSerialNumberStopsStartUpButKeepsTheMenuAndSaysWhy) {
    // "COM1" is not an integer, so reading the serial port number fails before any link is tried.
    WriteSettings(QStringLiteral("ViaSerial=S\nSerial=COM1\n"));
    module.queueFill(Fill(QStringLiteral("01")));
    tw::TfrmTankWarden &w = Window();
    EXPECT_TRUE(w.FormCreate()) << "the program stays up";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, tw::Dialogs::Icon::Error);
    EXPECT_EQ(shown[0].title, QStringLiteral("Pistalon"));
    EXPECT_EQ(shown[0].text, QStringLiteral("'COM1' is not a valid integer value."));
    EXPECT_TRUE(module.calls().isEmpty()) << "no link attempted, no poll";
    EXPECT_FALSE(w.Polling());
    EXPECT_EQ(In::Label2(w)->text(),
              QStringLiteral("Abastecimentos não estão sendo capturados: 'COM1' is not a valid "
                             "integer value"));
    EXPECT_TRUE(ErrorFileText().isEmpty()) << "start-up failures are not filed";

    // "Sair" still closes the serial link it never opened
    answer = tw::Dialogs::Yes;
    // The menu's exit still asks the module to close the serial link, even though start-up never
    // opened it.
    w.Sair1Click();
    EXPECT_EQ(module.calls(), QStringList{QStringLiteral("FechaSerial")});
}

TEST_F(MainWindowTest, SerialLinkOnlyForUpperCaseS) {
    // 0x2 reads as 2, so hexadecimal port numbers are accepted.
    WriteSettings(QStringLiteral("ViaSerial=S\nSerial=0x2\n"));
    ASSERT_TRUE(Window().FormCreate());
    EXPECT_EQ(module.calls().value(0), QStringLiteral("InicializaSerial(2)"));

    tw::FakeModule other;
    // Lower-case "s" falls back to the socket link, and an empty Socket passes an empty address.
    WriteSettings(QStringLiteral("ViaSerial=s\nSocket=\n"));
    ASSERT_TRUE(Window(&other).FormCreate());
    EXPECT_EQ(other.calls().value(0), QStringLiteral("InicializaSocket()"));
    window.reset(); // before `other` goes
}

TEST_F(MainWindowTest, APumpMapFailureStopsStartUpWithTheReport) {
    // Without Database the connection opens but the pump-map query fails, and start-up stops
    // showing the server's report.
    WriteSettings(QStringLiteral("Empresa=1\n"), /*withDatabase=*/false);
    tw::TfrmTankWarden &w = Window();
    EXPECT_TRUE(w.FormCreate());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("SQL Error: No database selected."));
    EXPECT_EQ(module.count(QStringLiteral("LeAbastecimento")), 0);
    EXPECT_FALSE(w.Polling());
    EXPECT_TRUE(In::Label2(w)->text().contains(QStringLiteral("No database selected")));
    EXPECT_EQ(In::nid(w)->toolTip(),
              QStringLiteral("Quorix\nAbastecimentos não estão sendo capturados"))
        << "the tray shows the stopped state";
}

TEST_F(MainWindowTest, ClockCommandAddsOneLineAndNothingElse) {
    WriteSettings();
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    QPlainTextEdit *memo = In::Memo1(w);
    // The memo is cleared first, so only the command's own lines are compared.
    memo->clear();
    w.Acertarhorario1Click();
    ASSERT_TRUE(twtest::WaitFor([&] { return memo->toPlainText() == QStringLiteral("Sucesso"); }))
        << memo->toPlainText().toStdString();
    // The next clock call fails, and "Falha!" is added under the earlier "Sucesso".
    module.setClockResult(false);
    w.Acertarhorario1Click();
    ASSERT_TRUE(twtest::WaitFor([&] {
        return memo->toPlainText() == QStringLiteral("Sucesso\nFalha!");
    })) << memo->toPlainText().toStdString();
    // Both calls passed "AUTO", and neither success nor failure counts as an error or is filed.
    EXPECT_EQ(module.clockCalls(), (std::vector<QByteArray>{"AUTO", "AUTO"}));
    EXPECT_EQ(In::Label1(w)->text(), QStringLiteral("Erros: 0"));
    EXPECT_TRUE(ErrorFileText().isEmpty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainWindowTest, SairAskedAndAnsweredNoChangesNothing) {
    WriteSettings();
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    // Answering No must leave polling and the link untouched.
    answer = tw::Dialogs::No;
    w.Sair1Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Você quer realmente sair do modulo de leitura de bombas?"));
    EXPECT_TRUE(w.Polling());
    EXPECT_EQ(module.count(QStringLiteral("FechaSocket")), 0);

    answer = tw::Dialogs::Yes;
    w.Sair1Click();
    EXPECT_FALSE(w.Polling());
    EXPECT_FALSE(In::Connected(w));
    EXPECT_EQ(module.calls().last(), QStringLiteral("FechaSocket"));
    EXPECT_FALSE(In::nid(w)->isVisible());
    const int polls = module.count(QStringLiteral("LeAbastecimento"));
    // 700 ms is longer than the 500 ms poll period, so any timer still running would have polled.
    QThread::msleep(700);
    QCoreApplication::processEvents();
    EXPECT_EQ(module.count(QStringLiteral("LeAbastecimento")), polls) << "nothing polls after";
}

// Closes the price window shortly after it opens, noting whether polling was paused.
void CloseModalSoon(tw::TfrmTankWarden &w, bool *pollingInside) {
    // Alterapreos1Click blocks inside the modal's loop, so this timer, parented to the window,
    // checks every 20 ms from inside that loop.
    auto *poll = new QTimer(&w);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &w, [poll, &w, pollingInside] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped and deleted once the modal is seen, so it acts only once.
            poll->stop();
            poll->deleteLater();
            *pollingInside = w.Polling();
            modal->close();
        }
    });
    poll->start();
}

TEST_F(MainWindowTest, PricesCommandPausesPollingAndAlwaysStartsItAgain) {
    WriteSettings();
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    // Starts true, so a modal that was never seen leaves it true and the check fails.
    bool pollingInside = true;
    CloseModalSoon(w, &pollingInside);
    w.Alterapreos1Click();
    EXPECT_FALSE(pollingInside);
    EXPECT_TRUE(w.Polling());

    // after a start-up that stopped early, the command starts polling: the module is asked
    WriteSettings(QStringLiteral("ViaSerial=S\nSerial=COM1\n"));
    // This destroys the first window, so `w` must not be used after it.
    tw::TfrmTankWarden &stopped = Window();
    ASSERT_TRUE(stopped.FormCreate());
    ASSERT_FALSE(stopped.Polling());
    const int before = module.count(QStringLiteral("LeAbastecimento"));
    CloseModalSoon(stopped, &pollingInside);
    stopped.Alterapreos1Click();
    EXPECT_TRUE(stopped.Polling());
    EXPECT_TRUE(twtest::WaitFor([&] {
        return module.count(QStringLiteral("LeAbastecimento")) >= before + 2;
    })) << "polls after the command";
    EXPECT_TRUE(In::Label2(stopped)->text().isEmpty()) << In::Label2(stopped)->text().toStdString();
    EXPECT_EQ(In::nid(stopped)->toolTip(), QStringLiteral("Quorix"));
}

TEST_F(MainWindowTest, ClosingHidesOrMinimisesAndMostrarShows) {
    WriteSettings();
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    w.show();
    w.close();
    // Whether a tray exists depends on the desktop the tests run on, so both outcomes are checked.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(In::nid(w)->isVisible());
    } else {
        EXPECT_TRUE(w.isMinimized()) << "with no tray the window must stay reachable";
    }
    EXPECT_TRUE(w.Polling()) << "hiding changes nothing else";
    w.Mostrar1Click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(In::nid(w)->isVisible());
}

TEST_F(MainWindowTest, PollingGoesOnWhenTheErrorFileCannotBeWritten) {
    WriteSettings();
    // A folder under the error file's name makes every write to that file fail.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("bomba.txt"))) << "a folder in its place";
    // Code "ZZ" is outside the pump map, so the fill is an error that must be filed.
    module.queueFill(Fill(QStringLiteral("ZZ")));
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    ASSERT_TRUE(
        twtest::WaitFor([&] { return In::Label1(w)->text() == QStringLiteral("Erros : 1"); }));
    EXPECT_TRUE(In::Label2(w)->text().startsWith(QStringLiteral("Arquivo de erros não gravado: ")))
        << In::Label2(w)->text().toStdString();
    // A good fill after the failed write is still stored, showing that polling went on.
    module.queueFill(Fill(QStringLiteral("01")));
    EXPECT_TRUE(RowsInBicos("1"));
}

// The station's own tolerance, written with a decimal comma, is applied; a gap beyond it is
// counted in the panel and filed, and is no error.
TEST_F(MainWindowTest, GapsBeyondTheStationsToleranceAreCountedInThePanel) {
    WriteSettings(QStringLiteral("Empresa=1\n[Diario]\nToleranciaLitros=7,5\n"));
    // Each fill is 2.5 L. From 100.25 to 110.25 is 10 L, 7.5 beyond the volume and so within a
    // tolerance of 7.5; from 110.25 to 130.25 is 20 L, 17.5 beyond it, a gap.
    const auto fill = [](double totaliser, const char *time) {
        tw::TFillReading f = Fill(QStringLiteral("01"), totaliser);
        f.quantidade = 2.5;
        f.hora = QString::fromLatin1(time);
        return f;
    };
    module.queueFill(fill(100.25, "09:30"));
    module.queueFill(fill(110.25, "09:31")); // 7.5 L beyond its volume: inside
    module.queueFill(fill(130.25, "09:32")); // 17.5 L: a gap
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    ASSERT_TRUE(RowsInBicos("3"));
    ASSERT_TRUE(twtest::WaitFor([&] { return w.Status().gaps == 1; }));
    EXPECT_TRUE(In::Label2(w)->text().contains(QStringLiteral("Lacunas no encerrante: 1")))
        << In::Label2(w)->text().toStdString();
    EXPECT_EQ(In::Label1(w)->text(), QStringLiteral("Erros: 0"));
    const QStringList filed = ErrorFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(filed.size(), 1) << ErrorFileText().toStdString();
    // The gap is filed with the system's decimal separator and two decimals, as 17,50 or 17.50.
    EXPECT_TRUE(filed[0].contains(QStringLiteral("17") + tw::Regional::System().decimalSeparator +
                                  QStringLiteral("50 L sem abastecimento registrado")))
        << filed[0].toStdString();
}

TEST_F(MainWindowTest, WithoutClearingEveryFillStaysInTheViewAndNoUndoHistoryGrows) {
    WriteSettings(QStringLiteral("Empresa=1\nLimparMemo=N\n"));
    module.queueFill(Fill(QStringLiteral("01"), 1));
    module.queueFill(Fill(QStringLiteral("01"), 2));
    tw::TfrmTankWarden &w = Window();
    ASSERT_TRUE(w.FormCreate());
    // Two fills of twelve lines each make 24 lines when nothing is cleared.
    ASSERT_TRUE(twtest::WaitFor([&] { return In::Log(w).LineCount() == 24; }))
        << "with LimparMemo N nothing is cleared";
    const QStringList lines = In::Memo1(w)->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.value(12), QString()) << "the second fill starts with its empty line";
    EXPECT_EQ(lines.value(13), QStringLiteral("raw 01"));
    EXPECT_EQ(In::Memo1(w)->document()->availableUndoSteps(), 0)
        << "an undo history of every fill would grow for as long as the program runs";
}

// The window on a server of its own, which the test stops, freezes and restarts.
class MainWindowOutage : public ::testing::Test {
protected:
    void SetUp() override {
        // Pump 3 of origin 1 with code "01", so every fill queued here maps.
        db.Exec(
            "INSERT INTO cad_bomba (bomba, origem, equivalente, ativa) VALUES (3, 1, '01', 'S')");
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        const QString ini = WriteStationSettings(work, db.Settings());
        // Any box fails the test, since an outage must be told through the panel and the tray
        // only.
        tw::Dialogs::SetResponder([this](const tw::Dialogs::Shown &box) {
            ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
            return tw::Dialogs::Ok;
        });
        tw::MainWindowDeps deps;
        deps.module = &module;
        deps.settingsPath = ini;
        deps.executablePath = QCoreApplication::applicationFilePath();
        deps.endWhenStuck = [this] { stuck = true; };
        window = std::make_unique<tw::TfrmTankWarden>(deps);
        // A failed start-up stops the test in SetUp, before the test body runs.
        ASSERT_TRUE(window->FormCreate());
    }

    void TearDown() override {
        window.reset();
        tw::Dialogs::SetResponder(nullptr);
        QDir::setCurrent(previous);
    }

    static tw::TFillReading Fill(double totaliser) {
        tw::TFillReading f;
        f.codigo_bico = QStringLiteral("01");
        f.valor_total = 100000;
        f.quantidade = 2;
        f.hora = QStringLiteral("09:30");
        f.texto_bruto = QStringLiteral("raw");
        f.encerrante = totaliser;
        return f;
    }

    twtest::ScratchServer server;
    // Built from server.Info(), so it must stay declared after `server`: members are built in
    // declaration order.
    twtest::TestDb db{server.Info()};
    QTemporaryDir work;
    QString previous;
    tw::FakeModule module;
    bool stuck = false;
    std::unique_ptr<tw::TfrmTankWarden> window;
};

// Fills wait in the journal, the panel says how many and since when, and the tray tells the
// operator once when the database is lost and once when it is back.
TEST_F(MainWindowOutage, TheOperatorSeesTheWaitAndIsToldOnce) {
    tw::TfrmTankWarden &w = *window;
    // The server goes down before the fills are queued, so both wait in the journal.
    server.Down();
    module.queueFill(Fill(1));
    module.queueFill(Fill(2));
    ASSERT_TRUE(twtest::WaitFor([&] { return w.Status().pending == 2; }));
    const QString panel = In::Label2(w)->text();
    EXPECT_TRUE(panel.contains(QStringLiteral("Aguardando gravação: 2"))) << panel.toStdString();
    EXPECT_TRUE(panel.contains(QStringLiteral("Banco de dados inacessível desde ")))
        << panel.toStdString();
    EXPECT_EQ(In::LastBalloon(w), QStringLiteral("Sem acesso ao banco de dados. Os "
                                                 "abastecimentos ficam no diário até ele voltar."));

    server.Up();
    // Thirty seconds leaves time for the window to reconnect and write both waiting fills.
    ASSERT_TRUE(twtest::WaitFor([&] { return w.Status().pending == 0; }, 30000));
    EXPECT_EQ(In::LastBalloon(w), QStringLiteral("Conexão com o banco de dados restabelecida."));
    EXPECT_TRUE(In::Label2(w)->text().isEmpty()) << In::Label2(w)->text().toStdString();
    // A separate session confirms that the rows reached the server.
    twtest::RawSession check(server.Info(), db.Name());
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM bicos"), "2");
}

// "Sair" while a statement waits on a server that stopped answering: the statement is
// cancelled, the program ends without waiting for the server, and the fill stays pending.
TEST_F(MainWindowOutage, ShutdownDoesNotWaitForAHungStatement) {
    // A frozen server keeps the connection open but never answers, so the write hangs.
    server.Freeze();
    module.queueFill(Fill(1));
    // Waits until the module has given up the fill, so its statement is in flight when shutdown
    // starts.
    ASSERT_TRUE(twtest::WaitFor([&] { return module.pendingFills() == 0; })) << "taken";
    window->Shutdown();
    // `stuck` is set only through endWhenStuck, which tells that the capture thread could not be
    // ended.
    EXPECT_FALSE(stuck) << "the capture thread did not end";
    EXPECT_FALSE(window->Polling());
    server.Thaw();
    // Opening only an existing journal reads the file the window wrote in the working folder.
    tw::Journal journal(work.filePath(QStringLiteral("diario.sqlite")),
                        tw::Journal::Open::ExistingOnly);
    EXPECT_EQ(journal.PendingIds().size(), 1u) << "the fill in flight waits for the next start";
    EXPECT_EQ(module.calls().last(), QStringLiteral("FechaSocket"));
}

// The cap drops the oldest fills whole, a chunk at a time, and keeps the newest lines.
TEST(LogView, TrimsTheOldestParagraphsPastTheCap) {
    QPlainTextEdit edit;
    // A cap of 30 lines with a chunk of 10: trimming waits until the view is past 40 lines.
    tw::LogView log(edit, 30, 10);
    for (int fill = 0; fill < 10; ++fill) {
        for (int line = 0; line < 4; ++line) {
            log.Add(QStringLiteral("fill %1 line %2").arg(fill).arg(line));
        }
        log.Flush();
        EXPECT_LE(log.LineCount(), 40);
    }
    // 40 lines shown: not trimmed yet (cap 30 + chunk 10); the next fill trims to 28
    log.Add(QStringLiteral("fill 10 line 0"));
    log.Add(QStringLiteral("fill 10 line 1"));
    log.Add(QStringLiteral("fill 10 line 2"));
    log.Add(QStringLiteral("fill 10 line 3"));
    // 44 lines are now shown; dropping the oldest four whole fills, 16 lines, leaves 28, starting
    // at fill 4.
    log.Flush();
    EXPECT_EQ(log.LineCount(), 28);
    const QStringList shown = edit.toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(shown.size(), 28);
    EXPECT_EQ(shown.first(), QStringLiteral("fill 4 line 0"));
    EXPECT_EQ(shown.last(), QStringLiteral("fill 10 line 3"));
    // Lines added between two flushes form one paragraph, so fills 4 to 10 are seven blocks.
    EXPECT_EQ(edit.blockCount(), 7) << "one paragraph per fill";

    log.Clear();
    EXPECT_EQ(log.LineCount(), 0);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

// Reading the log view: the main window's own view, shown offscreen, fed fills of twelve
// lines "fill F line L".
class LogViewReading : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        w = &Window();
        edit = In::Memo1(*w);
        // The window is shown so the view has a size and cursorForPosition can find on-screen
        // lines.
        w->show();
    }

    void AddFills(int count) {
        for (int i = 0; i < count; ++i, ++fills) {
            for (int line = 0; line < 12; ++line) {
                In::Log(*w).Add(QStringLiteral("fill %1 line %2").arg(fills).arg(line));
            }
            In::Log(*w).Flush();
        }
    }

    // The line shown at the top, or at the bottom, of the view, as its index from the first
    // line ever added (fill × 12 + line); -1 when no such line is shown there.
    int LineAt(int y) const {
        // x = 4 stays inside the text area; the line is identified only by its text.
        QTextCursor cursor = edit->cursorForPosition(QPoint(4, y));
        cursor.select(QTextCursor::LineUnderCursor);
        const QStringList words = cursor.selectedText().split(QLatin1Char(' '));
        if (words.size() != 4 || words[0] != QLatin1String("fill")) {
            return -1;
        }
        return words[1].toInt() * 12 + words[3].toInt();
    }
    int Top() const { return LineAt(2); }
    // Two or three pixels inside the viewport's edges, so a line cut off at the edge is still
    // found.
    int Bottom() const { return LineAt(edit->viewport()->height() - 3); }
    int Newest() const { return fills * 12 - 1; }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(edit, Qt::Key(key), modifiers);
    }
    void Wheel(int notches) {
        const QPointF at(20, 20);
        // 120 is one wheel step; a positive delta turns the wheel away from the user, which
        // scrolls up.
        QWheelEvent turn(at, edit->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit->viewport(), &turn);
    }

    tw::TfrmTankWarden *w = nullptr;
    QPlainTextEdit *edit = nullptr;
    int fills = 0;
};

TEST_F(LogViewReading, StaysReadOnlyWithoutScrollBarsAndHasTheFocus) {
    AddFills(3);
    EXPECT_EQ(w->focusWidget(), edit);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(edit->verticalScrollBar()->isVisible());
    const QString before = edit->toPlainText();
    // Typing, deleting, Return and paste must all leave the text as it was.
    QTest::keyClicks(edit, QStringLiteral("x1"));
    for (const int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return}) {
        Key(key);
    }
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), before);
}

TEST_F(LogViewReading, ArrowAndPageKeysMoveTheViewAndCtrlHomeEndReachBothEnds) {
    // 480 lines, far more than one screen holds.
    AddFills(40);
    ASSERT_EQ(Bottom(), Newest());
    ASSERT_GT(Bottom() - Top(), 5) << "the view shows a screenful";

    // where the view is: its top and bottom lines
    struct Shown {
        int top;
        int bottom;
    };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool(Shown before, Shown after)> moved;
    };
    // a page leaves the line at one edge at the other, give or take a line of overlap
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    // The cases run in order, each starting where the previous one left the view: Ctrl+Home comes
    // before Page Down so that Page Down starts from the top.
    const std::vector<Case> cases = {
        {"Up", Qt::Key_Up, Qt::NoModifier, [](Shown b, Shown a) { return a.top == b.top - 1; }},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier,
         [near](Shown b, Shown a) { return near(a.bottom, b.top); }},
        {"Down", Qt::Key_Down, Qt::NoModifier, [](Shown b, Shown a) { return a.top == b.top + 1; }},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, [](Shown, Shown a) { return a.top == 0; }},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier,
         [near](Shown b, Shown a) { return near(a.top, b.bottom) && a.top > b.top + 5; }},
        {"Down again", Qt::Key_Down, Qt::NoModifier,
         [](Shown b, Shown a) { return a.top == b.top + 1; }},
    };
    for (const Case &c : cases) {
        const Shown before{Top(), Bottom()};
        Key(c.key, c.modifiers);
        const Shown after{Top(), Bottom()};
        EXPECT_TRUE(c.moved(before, after))
            << c.name << ": lines " << before.top << "-" << before.bottom << " became " << after.top
            << "-" << after.bottom;
    }
    // Once moved off the end, the view stops following; Ctrl+End brings it back to following.
    EXPECT_FALSE(In::Log(*w).FollowsNewest());
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Bottom(), Newest());
    EXPECT_TRUE(In::Log(*w).FollowsNewest());
}

TEST_F(LogViewReading, FollowsNewFillsOnlyWhileScrolledToTheEnd) {
    AddFills(30);
    EXPECT_EQ(Bottom(), Newest());
    AddFills(2);
    EXPECT_EQ(Bottom(), Newest()) << "at the end the view keeps up";

    // one wheel turn up: the operator reads, and new fills leave the view where it is
    Wheel(1);
    const int reading = Top();
    // At least one whole fill above the newest, so the view is clearly off the end.
    ASSERT_LT(reading, Newest() - 12);
    AddFills(100);
    EXPECT_EQ(Top(), reading);

    // one key brings back the newest fill, and the view keeps up again
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Bottom(), Newest());
    AddFills(1);
    EXPECT_EQ(Bottom(), Newest());

    // turned back down to the end by the wheel, too
    Wheel(1);
    // Turning up and back down returns the view to the end, so it follows again.
    Wheel(-1);
    AddFills(3);
    EXPECT_EQ(Bottom(), Newest());
}

TEST_F(LogViewReading, KeepsUpWhileHiddenAndStaysPutWhenTheOperatorMovedIt) {
    AddFills(30);
    // Fills added while the window is hidden must still be shown when it comes back.
    w->hide();
    AddFills(20);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Bottom(), Newest()) << "back from the tray: the newest fill";

    Key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 7; ++i) {
        Key(Qt::Key_Down);
    }
    const int reading = Top();
    w->hide();
    AddFills(20);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Top(), reading);
}

TEST_F(LogViewReading, KeepsUpWhenTheWindowIsResized) {
    AddFills(30);
    // Each size is checked after the resize settles, and again after a fill is added.
    for (const QSize size : {QSize(300, 379), QSize(300, 200), QSize(700, 500)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(Bottom(), Newest()) << size.width() << "x" << size.height();
        AddFills(1);
        EXPECT_EQ(Bottom(), Newest()) << size.width() << "x" << size.height() << ", a new fill";
    }
}

TEST_F(LogViewReading, TrimmingTheOldestLinesKeepsTheLinesTheOperatorIsReading) {
    // 240 lines hold 20 fills, and a 60-line chunk is 5 fills.
    In::Log(*w).SetCap(240, 60); // 20 fills, trimmed 5 at a time
    AddFills(20);
    Key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_PageDown);
    }
    const int reading = Top();
    ASSERT_GT(reading, 6 * 12) << "past the fills the first trim drops";
    // 312 lines exceed 240 + 60, and dropping fills 0 to 5, 72 lines, leaves 240.
    AddFills(6); // 26 fills: the oldest 6 go
    ASSERT_EQ(edit->toPlainText().section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("fill 6 line 0"));
    EXPECT_EQ(Top(), reading);

    // lines that are gone: the view shows the oldest left
    AddFills(60);
    EXPECT_EQ(Top(), (fills - 20) * 12);
    EXPECT_FALSE(In::Log(*w).FollowsNewest());
}

} // namespace
