#pragma once
// A seam: a call that tests may replace with their own function for a while.
//
// Each seam holds its standard function (what the client does) and at most one
// replacement. Calling the seam calls the replacement when there is one, else
// the standard function. Tests replace a seam through ScopedSeam, which puts the
// previous replacement back when it goes out of scope, so that no test leaves
// its stand-in behind for the next. Seams live on the GUI thread; they are not
// thread safe.
//
//   ScopedSeam opener(WorkbookOpener::seam(), [&](const QString& path) { opened << path; return true; });

#include <functional>
#include <utility>

template <class Signature> class Seam;

template <class Result, class... Args> class Seam<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    explicit Seam(Function standard) : m_standard(std::move(standard)) { }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    Result operator()(Args... args) const
    {
        return m_replacement ? m_replacement(std::forward<Args>(args)...)
                             : m_standard(std::forward<Args>(args)...);
    }

    // The function a call makes now, as a value (to be called later or elsewhere).
    Function current() const { return m_replacement ? m_replacement : m_standard; }

    // An empty function restores the standard one.
    void replace(Function replacement) { m_replacement = std::move(replacement); }
    const Function& replacement() const { return m_replacement; }
    bool isReplaced() const { return static_cast<bool>(m_replacement); }

private:
    Function m_standard;
    Function m_replacement;
};

// Replaces a seam for the lifetime of this object.
template <class Signature> class [[nodiscard]] ScopedSeam {
public:
    using Function = typename Seam<Signature>::Function;

    ScopedSeam(Seam<Signature>& seam, Function replacement) : m_seam(seam), m_saved(seam.replacement())
    {
        m_seam.replace(std::move(replacement));
    }
    ~ScopedSeam() { m_seam.replace(std::move(m_saved)); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Seam<Signature>& m_seam;
    Function m_saved;
};
