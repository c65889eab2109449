#pragma once
// A dialog service that records what was asked and answers from a script, for tests.

#include <QString>
#include <deque>
#include <vector>

#include "platform/ui/dialogs.h"

namespace orvex::ui {

class TDialogRecorder : public IDialogService {
public:
    struct Message {
        QString text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QString caption;  // the title bar's text
    };
    struct Input {
        QString caption;
        QString prompt;
        QString initial;
    };

    // Answers given in order; when none is queued the first button's result is given.
    void QueueAnswer(int modalResult) { answers_.push_back(modalResult); }
    // Texts typed into input boxes, in order; when none is queued the box is cancelled.
    void QueueInput(const QString& text) { inputs_.push_back(text); }

    int MessageDlg(const QString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons) override {
        return MessageBox(msg, DialogCaption(type), type, buttons);
    }

    int MessageBox(const QString& msg, const QString& caption, TMsgDlgType type,
                   const TMsgDlgButtons& buttons) override {
        messages.push_back({msg, type, buttons, caption});
        if (!answers_.empty()) {
            int r = answers_.front();
            answers_.pop_front();
            return r;
        }
        return buttons.empty() ? mrOk : ModalResultOf(buttons.front());
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
        asked.push_back({caption, prompt, value});
        if (inputs_.empty()) return false;
        value = inputs_.front();
        inputs_.pop_front();
        return true;
    }

    std::vector<Message> messages;
    std::vector<Input> asked;

private:
    std::deque<int> answers_;
    std::deque<QString> inputs_;
};

}  // namespace orvex::ui
