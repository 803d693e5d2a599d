#pragma once

#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A yes or no that the user gives later, awaited by any number of calls: each gets the same
// answer. Waiters resume from the event loop, never inside whoever answered, so the answer
// also reaches calls whose asker is gone by then. Main thread only; keep it in a shared_ptr
// that every waiter holds.
class PendingAnswer
{
public:
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<PendingAnswer> answer)
            : m_answer(std::move(answer))
        { }
        [[nodiscard]] bool await_ready() const noexcept { return m_answer->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { m_answer->m_waiters.push_back(waiter); }
        [[nodiscard]] bool await_resume() const noexcept { return m_answer->m_value.value_or(false); }

    private:
        std::shared_ptr<PendingAnswer> m_answer;
    };

    [[nodiscard]] const std::optional<bool> &value() const { return m_value; }
    // The first answer holds; later ones are ignored.
    void settle(bool allowed);

private:
    std::optional<bool> m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// The actions of a question's alert: answerWith(allowed) gives a button action that calls
// `(owner->*answer)(question, allowed)` while both still exist.
template<class Owner, class Question>
[[nodiscard]] auto alertAnswers(const Owner *owner, const std::shared_ptr<Question> &question,
    void (Owner::*answer)(const std::shared_ptr<Question> &, bool))
{
    return [self = QPointer<Owner>(const_cast<Owner *>(owner)),
               asked = std::weak_ptr<Question>(question), answer](bool allowed) {
        return std::function<void()>([self, asked, answer, allowed] {
            if (const std::shared_ptr<Question> open = asked.lock(); open && self)
                (self.data()->*answer)(open, allowed);
        });
    };
}
