#include "ui/site_form_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <climits>

#include "tests/ui/main_window_fixture.h"

// The site form inside the real main window: what its boxes take and how a stored record comes
// back into them.
class SiteFormPanelTest : public QObject, public oz::test::MainWindowFixture {
    Q_OBJECT

    // Adds a site with `text` in the box, shows another site and then this one again.
    QString roundTrip(const char* box, const QString& text) {
        typeSite("a.com", "u", "p");
        w<QLineEdit>(box)->setText(text);
        w<QPushButton>("按钮添加")->click();
        typeSite("b.com", "u", "p");
        w<QPushButton>("按钮添加")->click();
        list()->setCurrentRow(0);
        return w<QLineEdit>(box)->text();
    }

   private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // Regression: a screen reader read the colour button as "发帖选项" (its frame), the two
    // keyword boxes as "每次换词" and the page box as "每".
    void controlsHaveNamesThatSayWhatTheyAre() {
        QCOMPARE(w("颜色选择器标题颜色")->accessibleName(), QStringLiteral("标题颜色"));
        QCOMPARE(w("选择框每次换词")->accessibleName(), QStringLiteral("正文插入关键词每次换词"));
        QCOMPARE(w("选择框尾部每次换词")->accessibleName(), QStringLiteral("尾部插入关键词每次换词"));
        QCOMPARE(w("选择框文章分页")->accessibleName(), QStringLiteral("文章分页"));
    }

    // The 公钥 box says as it is typed whether the pin has a form libcurl takes.
    void pinFormIsCheckedAsItIsTyped() {
        auto* pin = w<QLineEdit>("编辑框证书公钥");
        QTest::keyClicks(pin, QStringLiteral("sha256//abc"));
        QVERIFY(pin->accessibleDescription().startsWith(QStringLiteral("公钥指纹应为 sha256// 加 44 个")));
        QVERIFY(pin->toolTip().startsWith(pin->accessibleDescription()));
        QTest::keyClick(pin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(
            pin, QString(43, QLatin1Char('A')) + QStringLiteral("="));  // the bare form openssl prints
        QCOMPARE(pin->accessibleDescription(), QString());
        QVERIFY(pin->styleSheet().isEmpty());
    }

    // Regression: a tab pasted into a one-line box stayed in it (and in the stored record).
    void aPastedTabBecomesASpace() {
        QApplication::clipboard()->setText(QStringLiteral("来源\t一"));
        auto* box = w<QLineEdit>("编辑框文章来源");
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("来源 一"));
    }

    // A number beyond the field's range is held at its end; before, 99999999999 was stored as
    // -2147483648. A fraction comes back as typed.
    void numbersKeepTheirRangeAndForm_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("huge count") << "编辑框更新数量"
                                    << "99999999999"
                                    << "2147483647";
        QTest::newRow("huge negative") << "编辑框浏览数2"
                                       << "-99999999999"
                                       << "-2147483648";
        QTest::newRow("interval 0.01") << "编辑框更新间隔1"
                                       << "0.01"
                                       << "0.01";
        QTest::newRow("interval 2.5") << "编辑框更新间隔2"
                                      << "2.5"
                                      << "2.5";
    }
    void numbersKeepTheirRangeAndForm() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(roundTrip(box.toUtf8().constData(), typed), shown);
        QVERIFY(window->siteList().sites[0].articleCount >= 0);
    }

    // A site's own certificate is trusted by the key typed for it; openssl's bare hash is taken too.
    void pinnedKeyIsTypedAndKept() {
        typeSite("a.com", "u", "p");
        const QString hash = QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
        QTest::keyClicks(w<QLineEdit>("编辑框证书公钥"), QStringLiteral(" ") + hash);
        QTest::mouseClick(w<QPushButton>("按钮添加"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(window->siteList().sites[0].pinnedPublicKey),
                 QStringLiteral("sha256//") + hash);
        typeSite("b.com", "u", "p");
        w<QLineEdit>("编辑框证书公钥")->clear();
        QTest::mouseClick(w<QPushButton>("按钮添加"), Qt::LeftButton);
        list()->setCurrentRow(0);
        QCOMPARE(w<QLineEdit>("编辑框证书公钥")->text(), QStringLiteral("sha256//") + hash);
        QVERIFY(window->siteList().sites[1].pinnedPublicKey.empty());
    }

    // The proxy box: a value that does not parse is refused with its reason; an empty box leaves the
    // record to the default, and a stored value comes back without its password being needed again.
    void proxyIsTypedCheckedAndKept() {
        typeSite("a.com", "u", "p");
        auto* proxy = w<QLineEdit>("编辑框代理服务器");
        QTest::keyClicks(proxy, QStringLiteral("socks5://me:Qz7uniq@127.0.0.3"));
        QTest::mouseClick(w<QPushButton>("按钮添加"), Qt::LeftButton);
        QCOMPARE(window->siteList().size(), 0);
        QVERIFY(
            fakes->dialogs.messages.last().text.startsWith(QStringLiteral("代理服务器格式不对：缺少端口")));
        QVERIFY(!fakes->dialogs.messages.last().text.contains(QStringLiteral("Qz7uniq")));
        QTest::keyClicks(proxy, QStringLiteral(":1080 "));
        QTest::mouseClick(w<QPushButton>("按钮添加"), Qt::LeftButton);
        QCOMPARE(window->siteList().sites.at(0).proxy,
                 std::optional<std::string>("socks5://me:Qz7uniq@127.0.0.3:1080"));
        typeSite("b.com", "u", "p");
        proxy->clear();
        QTest::mouseClick(w<QPushButton>("按钮添加"), Qt::LeftButton);
        QCOMPARE(window->siteList().sites.at(1).proxy, std::optional<std::string>());
        list()->setCurrentRow(0);
        QCOMPARE(proxy->text(), QStringLiteral("socks5://me:Qz7uniq@127.0.0.3:1080"));
    }

    void numberBoxesRefuseLetters() {
        auto* count = w<QLineEdit>("编辑框更新数量");
        count->clear();
        QTest::keyClicks(count, "12ab3");
        QCOMPARE(count->text(), QStringLiteral("123"));
        auto* interval = w<QLineEdit>("编辑框更新间隔1");
        interval->clear();
        QTest::keyClicks(interval, "0.5x.2");
        QCOMPARE(interval->text(), QStringLiteral("0.52"));
        auto* sites = w<QLineEdit>("编辑框同时站点数");
        sites->clear();
        QTest::keyClicks(sites, "x5");
        QCOMPARE(sites->text(), QStringLiteral("5"));
    }

    // The title colour picker opens the colour dialog and the site keeps the colour; before, a
    // click did nothing.
    void titleColourIsChosen() {
        auto* picker = w<QAbstractButton>("颜色选择器标题颜色");
        fakes->dialogs.colors.push_back(QColor(0x11, 0x22, 0x33));
        picker->click();
        picker->click();  // cancelled: the colour stays
        QCOMPARE(fakes->dialogs.fileTitles,
                 QStringList({QStringLiteral("标题颜色"), QStringLiteral("标题颜色")}));
        typeSite("a.com", "u", "p");
        w<QPushButton>("按钮添加")->click();
        QCOMPARE(window->siteList().sites[0].titleColor, 0x332211);
    }
};

QTEST_MAIN(SiteFormPanelTest)
#include "site_form_panel_test.moc"
