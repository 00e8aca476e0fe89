#include "launcher/Tolvane.h"

#include "client/Form1.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "launcher/FocusRing.h"
#include "launcher/LauncherLabel.h"
#include "launcher/ProductPaths.h"
#include "launcher/ReadingOrder.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/session/AutostartItem.h"
#include "support/DiagnosticsWindow.h"
#include "support/RestartOffer.h"
#include "support/Updates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace tolvane {
namespace {

constexpr int TwipsPerPixel = 15;

// A colour given as 0x00BBGGRR.
QColor bgr(quint32 value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont songti(qreal points, bool bold) {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QFont calibriBold() {
    QFont font(QStringLiteral("Calibri"));
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Bold);
    return font;
}

using Role = LauncherLabel::Role;

struct LabelLayout {
    int index; // member of L, or -1 for a single label
    const char* caption;
    int left, top, width, height; // twips
    QColor color;
    QFont font;
    bool centred;
    Role role;
    QString description; // what it does, for assistive technology
};

QString opensSystem(const QString& key) {
    return QStringLiteral("打开“%1”系统的窗口").arg(SystemCatalogue::lookup(key).name);
}

void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Calibri"), {QStringLiteral("Carlito")});
}

// A picture for a screen with `ratio` device pixels per pixel: its "@2x" file, drawn with twice
// the pixels, where the screen is scaled, so that it stays sharp; the picture itself elsewhere.
QPixmap screenPicture(const QString& path, qreal ratio) {
    if (ratio > 1.0) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        QPixmap sharp(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(path);
}

const QColor WindowText = QColor(Qt::black);
const QColor InactiveBorder = QColor(0x8C, 0x96, 0xA0);

// Every loaded client window, the hidden ones included.
QList<Form1*> loadedClients() {
    QList<Form1*> clients;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* client = qobject_cast<Form1*>(window); client && client->isLoaded())
            clients.append(client);
    return clients;
}

} // namespace

Tolvane::Tolvane(Desktop& desktop) : m_desktop(desktop) {
    installFontSubstitutes();
    setWindowTitle(QStringLiteral("Kelvra软件Tolvane(著名软件品牌)"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(12000 / TwipsPerPixel, 8265 / TwipsPerPixel);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, bgr(0x00FFFFC0));
    setPalette(colors);
    setAutoFillBackground(true);

    auto* picture = new QLabel(this);
    const QPixmap background =
        screenPicture(QStringLiteral(":/assets/background.jpg"), devicePixelRatioF());
    picture->setPixmap(background);
    picture->setGeometry(QRect(QPoint(0, 0), background.deviceIndependentSize().toSize()));

    picture->setAccessibleName(QStringLiteral("Kelvra软件产品图"));
    picture->setAccessibleDescription(
        QStringLiteral("Kelvra标志和七个圆形产品按钮，按钮上是各产品的名称"));

    const QString notice = QStringLiteral("© Kelvra软件 版权所有，未经许可不得复制或传播");
    const QString catalogue = QString::fromUtf8(VendorCatalogueSite) + QLatin1Char('/');
    const QString notOffered = QStringLiteral("暂未提供，点击不会打开任何内容");
    // Bottom of the stack first: a later label lies over an earlier one.
    const LabelLayout layout[] = {
        {1, "LB", 6600, 960, 1575, 1335, bgr(0x00808000), calibriBold(), true, Role::Button,
         opensSystem(QStringLiteral("LB"))},
        {-1, "更多通用软件>>>", 9840, 240, 1935, 255, WindowText, songti(10.5, true), false,
         Role::Link, QStringLiteral("打开软件目录 ") + catalogue},
        {2, "tmfk", 5160, 3000, 1695, 1575, bgr(0x000040C0), calibriBold(), true, Role::Button,
         opensSystem(QStringLiteral("tmfk"))},
        {3, "tmfks", 6480, 4720, 1695, 1575, bgr(0x00008080), calibriBold(), true, Role::Button,
         opensSystem(QStringLiteral("tmfks"))},
        {11, "Zd", 8040, 1920, 1335, 1215, bgr(0x00808000), calibriBold(), true, Role::Button,
         QStringLiteral("人力资源系统，") + notOffered},
        {-2, "", 840, 640, 4335, 375, InactiveBorder, QFont(), false, Role::Text, QString()},
        {5, "Domus", 8880, 4500, 1695, 1575, bgr(0x000040C0), calibriBold(), true, Role::Button,
         QStringLiteral("启动本机安装的物业管理软件")},
        {4, "W4", 3120, 5280, 1695, 1575, bgr(0x000040C0), calibriBold(), true, Role::Button,
         opensSystem(QStringLiteral("W4"))},
        {6, "Qv", 4920, 6120, 735, 975, bgr(0x000040C0), calibriBold(), true, Role::Button,
         QStringLiteral("启动本机安装的进销存软件")},
        {0, "更多管理软件>>>", 9840, 720, 1935, 255, WindowText, songti(10.5, true), false,
         Role::Link, QStringLiteral("打开一个系统客户端窗口")},
        {7, "管理软件试用>>>", 9840, 1200, 1935, 255, WindowText, songti(10.5, true), false,
         Role::Link, notOffered},
        {-3, "点击圆形按钮正式使用", 9840, 1920, 1935, 255, bgr(0x000040C0), songti(9, false),
         false, Role::Text, QString()},
    };
    // The hot spot, the tip of the index finger, counts in the picture's own pixels.
    const QPixmap handPicture =
        screenPicture(QStringLiteral(":/assets/hand-32.png"), devicePixelRatioF());
    const QCursor hand(handPicture, qRound(10 * handPicture.devicePixelRatio()), 0);
    m_focusRing = new FocusRing(this);
    QList<LauncherLabel*> focusable;
    for (const LabelLayout& item : layout) {
        const QString caption = item.index == -2 ? notice : QString::fromUtf8(item.caption);
        auto* label = new LauncherLabel(caption, item.role, this);
        label->setAccessibleDescription(item.description);
        if (label->focusPolicy() != Qt::NoFocus) {
            focusable.append(label);
            m_focusRing->watch(label);
        }
        label->setGeometry(item.left / TwipsPerPixel, item.top / TwipsPerPixel,
                           item.width / TwipsPerPixel, item.height / TwipsPerPixel);
        label->setFont(item.font);
        label->setForeColor(item.color);
        label->setAlignment(item.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        if (item.index != -2)
            label->setCursor(hand);
        if (item.index >= 0) {
            m_labels.insert(item.index, label);
            connect(label, &LauncherLabel::pressed, this, [this, i = item.index] { highlight(i); });
            connect(label, &LauncherLabel::clicked, this, [this, i = item.index] { dispatch(i); });
        }
        if (item.index == -1) {
            m_L1 = label;
            connect(label, &LauncherLabel::clicked, this, &Tolvane::startBrowserShell);
        } else if (item.index == -2) {
            m_Label1 = label;
            connect(label, &LauncherLabel::clicked, this, [this] {
                m_desktop.messageBox(this, QStringLiteral("123"), Buttons::Ok, BoxIcon::None);
            });
        } else if (item.index == -3) {
            m_L2 = label;
        }
    }
    // Shown when a newer version exists, below the text column.
    m_updateNotice = new LauncherLabel(QString(), Role::Link, this);
    m_updateNotice->setGeometry(9600 / TwipsPerPixel, 7920 / TwipsPerPixel, 2250 / TwipsPerPixel,
                                255 / TwipsPerPixel);
    m_updateNotice->setFont(songti(10.5, true));
    m_updateNotice->setForeColor(bgr(0x000000FF));
    m_updateNotice->setCursor(hand);
    m_updateNotice->hide();
    connect(m_updateNotice, &LauncherLabel::clicked, this, &Tolvane::noticeClicked);
    m_contextMenu = new QMenu(this);
    addDiagnosticsItem(m_contextMenu, m_desktop, this);
    addAutostartItem(m_contextMenu, m_desktop, this);
    orderForKeyboard(focusable);
    // A system's label shows the unread count of its windows.
    connect(&UnreadBoard::instance(), &UnreadBoard::changed, this, &Tolvane::showUnreadCounts);
    showUnreadCounts();
}

void Tolvane::orderForKeyboard(const QList<LauncherLabel*>& labels) {
    QList<QRect> places;
    for (LauncherLabel* label : labels)
        places.append(label->geometry());
    for (int index : ReadingOrder::of(places))
        m_readingOrder.append(labels[index]);
    for (qsizetype i = 1; i < m_readingOrder.size(); ++i)
        setTabOrder(m_readingOrder[i - 1], m_readingOrder[i]);
    m_focusRing->raise();
    // The focus starts on the first product; its ring shows once the keyboard is used.
    const auto firstProduct =
        std::find_if(m_readingOrder.cbegin(), m_readingOrder.cend(),
                     [](LauncherLabel* label) { return label->role() == Role::Button; });
    if (firstProduct != m_readingOrder.cend())
        (*firstProduct)->setFocus(Qt::OtherFocusReason);
}

void Tolvane::keyPressEvent(QKeyEvent* event) {
    auto* focused = qobject_cast<LauncherLabel*>(focusWidget());
    const int at = focused ? static_cast<int>(m_readingOrder.indexOf(focused)) : -1;
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && at >= 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QList<QRect> places;
        for (const LauncherLabel* label : std::as_const(m_readingOrder))
            places.append(label->geometry());
        const int next = ReadingOrder::neighbour(places, at, key);
        if (next >= 0)
            m_readingOrder[next]->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        showContextMenu(focused);
        event->accept();
        return;
    }
    // Esc and every other key do nothing here.
    QWidget::keyPressEvent(event);
}

void Tolvane::showContextMenu(QWidget* at) {
    const QPoint place = at ? at->mapToGlobal(at->rect().center()) : mapToGlobal(rect().center());
    m_contextMenu->popup(place);
}

void Tolvane::showUnreadCounts() {
    const UnreadBoard& board = UnreadBoard::instance();
    for (const CatalogueEntry& entry : SystemCatalogue::entries())
        if (LauncherLabel* label = m_labels.value(entry.launcherLabel))
            label->setBadge(board.forSystem(entry.key));
}

void Tolvane::highlight(int index) {
    for (LauncherLabel* label : std::as_const(m_labels))
        label->setForeColor(Qt::black);
    m_labels.value(index)->setForeColor(QColor(255, 0, 0));
}

void Tolvane::dispatch(int index) {
    switch (index) {
    case 5:
        m_desktop.startProgram(ProductPaths::propertyProgram(), {});
        return;
    case 6: {
        QStringList programFiles;
        for (const QString& variable : ProductPaths::programFilesVariables())
            programFiles.append(m_desktop.environment(variable));
        m_desktop.startProgram(ProductPaths::inventoryProgram(programFiles), {});
        return;
    }
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        openSystem(m_labels.value(index)->text());
        return;
    default:
        return; // 7 and 11 open nothing
    }
}

Form1* Tolvane::openSystem(const QString& key) {
    P.choose(key);
    auto* window = new Form1(m_desktop, P.key());
    window->open();
    return window;
}

void Tolvane::showSystem(const QString& key, const ActivationToken& token) {
    const QList<Form1*> clients = loadedClients();
    const auto open = std::find_if(clients.cbegin(), clients.cend(),
                                   [&key](Form1* client) { return client->systemKey() == key; });
    if (open == clients.cend()) {
        Form1* window = openSystem(key);
        // A window that opens for a request from the desktop takes the focus with its token.
        if (!token.isEmpty() && window->isVisible())
            WindowActivation::bringForward(window, token);
        return;
    }
    Form1* window = *open;
    if (window->isInTray()) {
        window->restoreFromTray(token);
        return;
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    WindowActivation::bringForward(window, token);
}

void Tolvane::openInTray(const QStringList& keys) {
    for (const QString& key : keys)
        (new Form1(m_desktop, key))->openInTray();
}

namespace {

QStringList systemsOf(const QList<Form1*>& clients, bool inTray) {
    QStringList keys;
    for (Form1* client : clients)
        if (client->isInTray() == inTray && !keys.contains(client->systemKey()))
            keys.append(client->systemKey());
    return keys;
}

} // namespace

QStringList Tolvane::systemsInTray() const {
    return systemsOf(loadedClients(), true);
}

QStringList Tolvane::systemsShown() const {
    return systemsOf(loadedClients(), false);
}

void Tolvane::showUpdateNotice(const QString& version) {
    if (m_restart && m_restart->pending())
        return;
    showNotice(version.isEmpty() ? QString() : QStringLiteral("发现新版本 ") + version,
               QStringLiteral("查看新版本的更新内容"));
}

void Tolvane::showNotice(const QString& text, const QString& description) {
    m_updateNotice->setText(text);
    m_updateNotice->setAccessibleDescription(description);
    // As wide as its text, its right edge under the text column's.
    const QRect place = m_updateNotice->geometry();
    const int width =
        std::max(2250 / TwipsPerPixel, m_updateNotice->fontMetrics().horizontalAdvance(text) + 4);
    m_updateNotice->setGeometry(place.right() + 1 - width, place.y(), width, place.height());
    m_updateNotice->setVisible(!text.isEmpty());
    // Last in the order of the Tab key.
    if (!text.isEmpty() && !m_readingOrder.isEmpty())
        setTabOrder(m_readingOrder.last(), m_updateNotice);
}

void Tolvane::noticeClicked() {
    if (m_restart && m_restart->pending())
        m_restart->offer(this);
    else if (m_updates)
        m_updates->offer(this);
}

void Tolvane::watchUpdates(Updates& updates) {
    m_updates = &updates;
    connect(&updates, &Updates::announcedChanged, this, &Tolvane::showUpdateNotice);
    // While the update is installed the line says how far it is.
    connect(&updates, &Updates::installChanged, this, [this, &updates](const QString& state) {
        if (state.isEmpty())
            showUpdateNotice(updates.announced());
        else if (!m_restart || !m_restart->pending())
            showNotice(state, QStringLiteral("新版本正在安装"));
    });
    showUpdateNotice(updates.announced());
}

void Tolvane::watchRestart(RestartOffer& restart) {
    m_restart = &restart;
    connect(&restart, &RestartOffer::restartNeeded, this, [this] {
        const QString notice = QStringLiteral("Tolvane 已更新，重新启动以完成更新");
        showNotice(notice, QStringLiteral("重新启动以使用新版本"));
        // Started in the background, or put away: the line is not seen, so the desktop says it
        // too, and its click brings the launcher up with the offer.
        if (isVisible() && !isMinimized())
            return;
        DesktopNotifier::instance().show(
            QStringLiteral("Tolvane"), notice,
            [this](const ActivationToken& token) {
                showNormal();
                WindowActivation::bringForward(this, token);
                if (m_restart && m_restart->pending())
                    m_restart->offer(this);
            },
            {});
    });
}

void Tolvane::contextMenuEvent(QContextMenuEvent* event) {
    // From the menu key: under the label with the focus.
    if (event->reason() == QContextMenuEvent::Keyboard)
        showContextMenu(focusWidget());
    else
        m_contextMenu->popup(event->globalPos());
}

void Tolvane::startBrowserShell() {
    const QString catalogue = QString::fromUtf8(VendorCatalogueSite) + QLatin1Char('/');
    const QString shell = ProductPaths::browserShell(m_desktop.programFolder());
    // Without the shell the catalogue opens in the user's own browser.
    if (!QFileInfo(shell).isFile() || !m_desktop.startProgram(shell, {catalogue}))
        m_desktop.openUrl(QUrl(catalogue));
}

void Tolvane::comeForward(const ActivationToken& token) {
    // Removing an icon deletes top-level widgets of its own: pick the windows out first.
    QList<QPointer<Form1>> inTray;
    for (Form1* client : loadedClients())
        if (client->isInTray())
            inTray.append(client);
    // The launcher first, so that the windows that come back lie on top of it; a token counts
    // once, and the last window to come back takes it with the focus.
    if (isMinimized())
        showNormal();
    if (inTray.isEmpty())
        WindowActivation::bringForward(this, token);
    else
        raise();
    for (qsizetype i = 0; i < inTray.size(); ++i)
        if (inTray.at(i))
            inTray.at(i)->restoreFromTray(i + 1 == inTray.size() ? token : ActivationToken());
}

void Tolvane::closeEvent(QCloseEvent* event) {
    const QString notice = QStringLiteral("本软件适合各类企事业单位会计和经营者使用，个体或店铺管理"
                                          "员推荐使用个体版，公司和单位使用专业版。"
                                          "软件具有专业、易用、友好的特点。详细访问：") +
                           QString::fromUtf8(VendorSite) + QLatin1Char('\r') +
                           QStringLiteral("点击 [是(Y)] 立即关闭。");
    if (m_desktop.messageBox(this, notice, Buttons::YesNo, BoxIcon::None,
                             windowTitle() + QStringLiteral(" 告示")) != Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    m_desktop.endProcess();
}

} // namespace tolvane
