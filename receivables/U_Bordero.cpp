#include "receivables/U_Bordero.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex::receivables {

QPointer<TF_Bordero> F_Bordero;

// Until the list is built the window only shows its title.
TF_Bordero::TF_Bordero(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_Bordero"));
    SetCaption(QStringLiteral("Borderô"));
    resize(630, 341);
    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Borderô de títulos a receber"), this);
    titulo->setObjectName(QStringLiteral("Label_Titulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);
}

TF_Bordero::~TF_Bordero() = default;

}  // namespace orvex::receivables
