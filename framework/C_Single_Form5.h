#pragma once
// The single-record base form: a window with "&Sair", Enter as Tab and Esc as close.

#include <QToolButton>
#include <memory>

#include "framework/C_Global_Form5.h"
#include "platform/ui/menus.h"

namespace Ui {
class TF_Single_Form5;
}

namespace orvex::framework {

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr;
    orvex::ui::TPopupMenu* PopupMenu3 = nullptr;
    orvex::ui::TMenuItem* Sair1 = nullptr;

protected:
    // A derived window's own handler calls these first.
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormKeyPress(QChar& Key) override;
    virtual void B_SairClick();
    virtual void Sair1Click();

private:
    std::unique_ptr<Ui::TF_Single_Form5> ui_;
};

}  // namespace orvex::framework
