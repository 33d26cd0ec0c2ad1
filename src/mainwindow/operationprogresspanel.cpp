#include "operationprogresspanel.h"

#include "operationprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace norvex::regist {

OperationProgressPanel::OperationProgressPanel(OperationProgress *progress, QWidget *parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_bar(new QProgressBar(this))
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("operationProgress"));
    m_bar->setObjectName(QStringLiteral("progressBar_operations"));
    m_label->setObjectName(QStringLiteral("label_operations"));
    m_bar->setTextVisible(false);
    // Its room stays when hidden: the table does not jump (nor lay out its rows again) each time
    // operations start or end.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    m_bar->setFixedWidth(200);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(m_bar);
    layout->addWidget(m_label, 1);
    // A batch adds hundreds of devices in one go: one refresh per turn of the event loop.
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &OperationProgressPanel::refresh);
    connect(m_progress, &OperationProgress::changed, &m_pending, qOverload<>(&QTimer::start));
    connect(m_progress, &OperationProgress::finished, &m_pending, qOverload<>(&QTimer::start));
    refresh();
}

OperationProgressPanel::~OperationProgressPanel() = default;

QString OperationProgressPanel::text() const
{
    return m_label->text();
}

int OperationProgressPanel::value() const
{
    return m_bar->value();
}

int OperationProgressPanel::maximum() const
{
    return m_bar->maximum();
}

void OperationProgressPanel::refresh()
{
    m_pending.stop();
    if (!m_progress->isActive()) {
        m_label->clear();
        m_bar->reset();
        hide();
        return;
    }
    const OperationProgress::Counts overall = m_progress->overall();
    m_bar->setRange(0, qMax(1, overall.total));
    m_bar->setValue(overall.finished());
    m_label->setText(m_progress->text());
    show();
}

} // namespace norvex::regist
