#pragma once

#include <cassert>
#include <utility>

namespace pole {

// A state that is on while anyone holds it, such as "a long job runs" or "a
// dialog is open". Only a Hold raises it and the last Hold to go lowers it, so
// a job nested in another cannot end the outer one's state early, and no path
// can forget to lower it. The flag must outlive its holds; one thread only.
class HeldFlag {
public:
    class [[nodiscard]] Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                release();
                flag_ = std::exchange(other.flag_, nullptr);
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

        // Lets go before the end of the scope; a second call does nothing.
        void release() {
            if (flag_ != nullptr) {
                assert(flag_->holds_ > 0);
                --flag_->holds_;
                flag_ = nullptr;
            }
        }
        bool holding() const { return flag_ != nullptr; }

    private:
        friend class HeldFlag;
        explicit Hold(HeldFlag* flag) : flag_(flag) { ++flag_->holds_; }
        HeldFlag* flag_ = nullptr;
    };

    HeldFlag() = default;
    HeldFlag(const HeldFlag&) = delete;
    HeldFlag& operator=(const HeldFlag&) = delete;

    Hold hold() { return Hold(this); }
    bool on() const { return holds_ > 0; }
    explicit operator bool() const { return on(); }

private:
    int holds_ = 0;
};

}  // namespace pole
