/*
 * Fills an empty register with demo data in one SQLite transaction: the bite-place dictionary,
 * organisations each with a user, cases, then daily marks, stocks and treatments for every
 * organisation. A Random seeded from DemoSize::seed drives every choice, so the same seed on the
 * same day gives the same rows. Fixed tables of districts, names, streets and body parts supply
 * the texts, and Upper turns typed texts to capitals. Organisations are inserted first, because
 * each case picks one by its 1-based position, weighted so that inter-district hospitals get more
 * cases.
 */
#include "devserver/demo_data.h"

#include <array>
#include <cmath>
#include <ctime>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "devserver/server_options.h"
#include "devserver/sessions.h"
#include "records/date_time.h"

namespace devserver {
namespace {

// One district of the region; organisation n takes entry (n - 1) % 40, so organisations past the
// fortieth reuse the texts with a branch suffix.
struct District {
    const char* hospital; // short name of the organisation
    const char* full;     // full name
    const char* town;     // administrative centre
    const char* region;   // district
};

// The 40 districts; also used for the place of a bite that happens away from home.
constexpr std::array<District, 40> Districts = {{
    {"Абанская РБ", "КГБУЗ «Абанская районная больница»", "п. Абан", "Абанский район"},
    {"Ачинская МРБ", "КГБУЗ «Ачинская межрайонная больница»", "г. Ачинск", "Ачинский район"},
    {"Балахтинская РБ", "КГБУЗ «Балахтинская районная больница»", "п. Балахта", "Балахтинский район"},
    {"Березовская РБ", "КГБУЗ «Березовская районная больница»", "п. Березовка", "Березовский район"},
    {"Бирилюсская РБ", "КГБУЗ «Бирилюсская районная больница»", "с. Новобирилюссы", "Бирилюсский район"},
    {"Боготольская МРБ", "КГБУЗ «Боготольская межрайонная больница»", "г. Боготол", "Боготольский район"},
    {"Богучанская РБ", "КГБУЗ «Богучанская районная больница»", "с. Богучаны", "Богучанский район"},
    {"Большемуртинская РБ", "КГБУЗ «Большемуртинская районная больница»", "п. Большая Мурта",
     "Большемуртинский район"},
    {"Большеулуйская РБ", "КГБУЗ «Большеулуйская районная больница»", "с. Большой Улуй",
     "Большеулуйский район"},
    {"Дзержинская РБ", "КГБУЗ «Дзержинская районная больница»", "с. Дзержинское", "Дзержинский район"},
    {"Емельяновская РБ", "КГБУЗ «Емельяновская районная больница»", "п. Емельяново", "Емельяновский район"},
    {"Енисейская МРБ", "КГБУЗ «Енисейская межрайонная больница»", "г. Енисейск", "Енисейский район"},
    {"Ермаковская РБ", "КГБУЗ «Ермаковская районная больница»", "с. Ермаковское", "Ермаковский район"},
    {"Идринская РБ", "КГБУЗ «Идринская районная больница»", "с. Идринское", "Идринский район"},
    {"Иланская РБ", "КГБУЗ «Иланская районная больница»", "г. Иланский", "Иланский район"},
    {"Ирбейская РБ", "КГБУЗ «Ирбейская районная больница»", "с. Ирбейское", "Ирбейский район"},
    {"Казачинская РБ", "КГБУЗ «Казачинская районная больница»", "с. Казачинское", "Казачинский район"},
    {"Канская МРБ", "КГБУЗ «Канская межрайонная больница»", "г. Канск", "Канский район"},
    {"Каратузская РБ", "КГБУЗ «Каратузская районная больница»", "с. Каратузское", "Каратузский район"},
    {"Кежемская РБ", "КГБУЗ «Кежемская районная больница»", "г. Кодинск", "Кежемский район"},
    {"Козульская РБ", "КГБУЗ «Козульская районная больница»", "п. Козулька", "Козульский район"},
    {"Краснотуранская РБ", "КГБУЗ «Краснотуранская районная больница»", "с. Краснотуранск",
     "Краснотуранский район"},
    {"Курагинская РБ", "КГБУЗ «Курагинская районная больница»", "п. Курагино", "Курагинский район"},
    {"Манская РБ", "КГБУЗ «Манская районная больница»", "с. Шалинское", "Манский район"},
    {"Минусинская МРБ", "КГБУЗ «Минусинская межрайонная больница»", "г. Минусинск", "Минусинский район"},
    {"Мотыгинская РБ", "КГБУЗ «Мотыгинская районная больница»", "п. Мотыгино", "Мотыгинский район"},
    {"Назаровская РБ", "КГБУЗ «Назаровская районная больница»", "г. Назарово", "Назаровский район"},
    {"Нижнеингашская РБ", "КГБУЗ «Нижнеингашская районная больница»", "п. Нижний Ингаш",
     "Нижнеингашский район"},
    {"Новоселовская РБ", "КГБУЗ «Новоселовская районная больница»", "с. Новоселово", "Новоселовский район"},
    {"Партизанская РБ", "КГБУЗ «Партизанская районная больница»", "с. Партизанское", "Партизанский район"},
    {"Пировская РБ", "КГБУЗ «Пировская районная больница»", "с. Пировское", "Пировский район"},
    {"Саянская РБ", "КГБУЗ «Саянская районная больница»", "с. Агинское", "Саянский район"},
    {"Сухобузимская РБ", "КГБУЗ «Сухобузимская районная больница»", "с. Сухобузимское",
     "Сухобузимский район"},
    {"Тасеевская РБ", "КГБУЗ «Тасеевская районная больница»", "с. Тасеево", "Тасеевский район"},
    {"Туруханская РБ", "КГБУЗ «Туруханская районная больница»", "с. Туруханск", "Туруханский район"},
    {"Тюхтетская РБ", "КГБУЗ «Тюхтетская районная больница»", "с. Тюхтет", "Тюхтетский район"},
    {"Ужурская РБ", "КГБУЗ «Ужурская районная больница»", "г. Ужур", "Ужурский район"},
    {"Уярская РБ", "КГБУЗ «Уярская районная больница»", "г. Уяр", "Уярский район"},
    {"Шарыповская РБ", "КГБУЗ «Шарыповская районная больница»", "г. Шарыпово", "Шарыповский район"},
    {"Шушенская РБ", "КГБУЗ «Шушенская районная больница»", "п. Шушенское", "Шушенский район"},
}};

// The dictionary of bite places, by ID 1..16. The report templates' bite-place
// columns follow these IDs, so the names and their order go together with them.
constexpr std::array<const char*, 16> BitePlaces = {
    "Двор, приусадебный участок",
    "Улица, парк населённого пункта",
    "Садово-дачный участок",
    "Лесопарковая зона",
    "Лес",
    "Кладбище",
    "Поле, луг",
    "Турбаза, оздоровительный лагерь",
    "Сбор грибов и ягод",
    "Сбор дикоросов, заготовка веников",
    "Охота, рыбалка",
    "Рабочее место (лесозаготовка, лесхоз)",
    "Берег водоёма",
    "Обочина дороги",
    "Занесён домой (с цветами, животными)",
    "Прочие места",
};
// How often each bite place occurs (relative weights).
constexpr std::array<int, 16> BitePlaceWeights = {10, 8, 18, 10, 30, 3, 4, 3, 5, 2, 2, 2, 3, 2, 2, 2};

// Women get the same surnames with "а" appended, e.g. Иванов becomes Иванова.
constexpr std::array<const char*, 24> MaleSurnames = {
    "Иванов",   "Петров",  "Сидоров", "Смирнов",  "Кузнецов", "Попов",    "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев",  "Семёнов",
    "Егоров",   "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров",
};
constexpr std::array<const char*, 20> MaleNames = {
    "Александр", "Алексей", "Андрей", "Владимир", "Дмитрий", "Евгений", "Иван",
    "Игорь",     "Максим",  "Михаил", "Николай",  "Олег",    "Павел",   "Сергей",
    "Юрий",      "Артём",   "Кирилл", "Виктор",   "Роман",   "Денис",
};
constexpr std::array<const char*, 20> FemaleNames = {
    "Анна",  "Елена",     "Ольга",    "Наталья", "Татьяна", "Ирина",     "Светлана",
    "Мария", "Екатерина", "Юлия",     "Людмила", "Галина",  "Валентина", "Надежда",
    "Дарья", "Ксения",    "Виктория", "Полина",  "Софья",   "Алёна",
};
// Stems that take "на" or "ич", e.g. Сергеев gives Сергеевна or Сергеевич.
constexpr std::array<const char*, 16> Patronymic = {
    "Александров", "Алексеев", "Андреев", "Владимиров", "Дмитриев", "Евгеньев", "Иванов",   "Игорев",
    "Михайлов",    "Николаев", "Олегов",  "Павлов",     "Сергеев",  "Юрьев",    "Викторов", "Петров",
};
constexpr std::array<const char*, 14> Streets = {
    "ул. Ленина",     "ул. Мира",    "ул. Советская",  "ул. Школьная",     "ул. Лесная",
    "ул. Набережная", "ул. Садовая", "ул. Молодёжная", "ул. Октябрьская",  "ул. Зелёная",
    "пер. Почтовый",  "ул. Победы",  "ул. Гагарина",   "ул. Первомайская",
};
constexpr std::array<const char*, 10> Villages = {
    "д. Берёзовка",     "с. Михайловка", "д. Сосновка", "с. Никольское", "д. Покровка",
    "с. Александровка", "д. Заречная",   "с. Успенка",  "д. Ключи",      "с. Троицкое",
};
// Stored exactly as written; unlike the other texts they do not pass through Upper.
constexpr std::array<const char*, 12> BodyParts = {
    "Голова",          "Шея",   "Грудь",  "Живот",   "Спина", "Плечо", "Предплечье", "Подмышечная область",
    "Паховая область", "Бедро", "Голень", "Ягодица",
};

// Wraps mt19937_64 for repeatable picks. Between(low, high) needs low <= high; Chance(p) scales
// the top 53 bits of a draw into [0, 1), so p = 0 is never true and p = 1 is always true.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) { }
    // Uniform integer in [low, high].
    int Between(int low, int high)
    {
        // E.g. Between(1, 6) is 1 + draw % 6, so any value from 1 to 6.
        return low + static_cast<int>(m_engine() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True with the given probability (0..1).
    bool Chance(double p) { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53 < p; }
    // Returns the element itself, e.g. a const char* for the name tables.
    template <class A> auto Pick(const A& items)
    {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }
    // Returns an index with probability weight / total; for BitePlaceWeights the total is 106, and
    // r = 20 passes 10 and 8 and stops at index 2 (ID 3), because 2 < 18.
    template <std::size_t N> int Weighted(const std::array<int, N>& weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = Between(0, total - 1);
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i])
                return static_cast<int>(i);
            r -= weights[i];
        }
        return 0;
    }

private:
    std::mt19937_64 m_engine;
};

// The register's yes/no flags: "Д" for yes, "Н" for no.
std::string YesNo(bool yes) { return yes ? "Д" : "Н"; }

// Capitals, as the register's forms store typed texts: Latin and Cyrillic letters.
std::string Upper(std::string_view text)
{
    // Bytes are copied unless they are Latin a-z or a two-byte UTF-8 sequence that starts with
    // 0xD0 or 0xD1.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 32);
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
            // Decodes the two-byte UTF-8 code point; e.g. "ё" is D1 91, which gives U+0451, and
            // that becomes U+0401 (Ё) encoded as D0 81.
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            unsigned upper = code;
            // а..я (U+0430..U+044F) map to А..Я by subtracting 0x20; ѐ..џ (U+0450..U+045F) map to
            // U+0400..U+040F by subtracting 0x50.
            if (code >= 0x430 && code <= 0x44F)
                upper = code - 0x20;
            else if (code >= 0x450 && code <= 0x45F)
                upper = code - 0x50;
            out += static_cast<char>(0xC0 | (upper >> 6));
            out += static_cast<char>(0x80 | (upper & 0x3F));
            // The continuation byte has already been used, so it is skipped.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The local calendar year; it bounds the years of the generated cases and marks.
int CurrentYear()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year + 1900;
}

// TTimeLog is the form the created and modified columns take.
TTimeLog Pack(TDateTime value) { return DateTimeToTimeLog(value); }

} // namespace

// Returns false and writes nothing when MO already has rows; otherwise true after the commit. Any
// exception rolls the transaction back and is passed on.
bool GenerateDemoData(Store& store, const DemoSize& size)
{
    // The store stays locked for the whole generation, including the check of MO, so that no other
    // work lands between the check and the commit.
    auto lock = store.Lock();
    const auto existing = store.Scalar("SELECT count(*) FROM MO");
    if (existing && std::holds_alternative<std::int64_t>(*existing) && std::get<std::int64_t>(*existing) > 0)
        return false;

    Random random(size.seed);
    // At least 2015, so the loops from 2015 to lastYear always run at least once.
    const int lastYear = std::max(2015, CurrentYear());
    const TDateTime today = Today();
    // One transaction for all inserts; the catch below ends it if anything throws.
    store.ExecScript("BEGIN");
    try {
        // Bite places.
        for (std::size_t i = 0; i < BitePlaces.size(); ++i)
            store.Run("INSERT INTO MestoUkusa(ID, Name) VALUES (?, ?)",
                      {static_cast<std::int64_t>(i + 1), Upper(BitePlaces[i])});

        // Organisations, with a user each; two answer to the login "ДЗО".
        const TableDef& mo = *FindTable("MO");
        const TableDef& users = *FindTable("AuthUser");
        // Users go into the group whose Ident is 'User', or into group 3 when that lookup gives no
        // integer.
        const auto userGroup = store.Scalar("SELECT ID FROM AuthGroup WHERE Ident='User'");
        const std::int64_t userGroupId = userGroup && std::holds_alternative<std::int64_t>(*userGroup)
                                             ? std::get<std::int64_t>(*userGroup)
                                             : 3;
        std::vector<int> organisationWeights;
        for (int n = 1; n <= size.organisations; ++n) {
            const District& d = Districts[static_cast<std::size_t>((n - 1) % Districts.size())];
            std::string name = d.hospital;
            std::string full = d.full;
            // E.g. n = 41 takes district 0 with " (филиал 1)", and n = 81 takes it with " (филиал
            // 2)".
            if (n > static_cast<int>(Districts.size())) {
                const std::string suffix = " (филиал " + std::to_string((n - 1) / Districts.size()) + ")";
                name += suffix;
                full += suffix;
            }
            // Two organisations answer to the login "ДЗО" (the second and the
            // eighteenth, or the last one in a smaller register).
            const int secondDzo = size.organisations >= 18
                                      ? 18
                                      : (size.organisations > 2 ? size.organisations : 1);
            // secondDzo is 18 in registers of 18 or more organisations and the last one in 3..17;
            // with one or two organisations it is 1, so organisation 1 is a ДЗО organisation as
            // well.
            const bool dzo = n == 2 || n == secondDzo;
            // Every thirteenth organisation (13, 26, …) is stored as inactive and gets weight 1.
            const bool active = !(n % 13 == 0);
            const std::string address = std::string(d.town) + ", " + random.Pick(Streets) + ", д. " +
                                        std::to_string(random.Between(1, 60));
            // Only the MO row takes DzoLogin; the user created below always has the organisation's
            // own login.
            const std::string login = dzo ? std::string(DzoLogin) : OrganisationLogin(n);
            const std::int64_t id = store.Insert(
                mo, {name, full, address, std::string(d.region), login, std::int64_t(active ? 1 : 0)});
            const std::string logon = OrganisationLogin(n);
            // Any existing user with this logon is deleted first, so the inserted one is the only
            // user under it.
            store.Run("DELETE FROM AuthUser WHERE LogonName=?", {logon});
            // The user is bound to the new organisation by its id and has a password that depends
            // only on n.
            store.Insert(users, {logon, name, PasswordHash(OrganisationPassword(n)), userGroupId,
                                 std::monostate{}, id, std::int64_t(urMO), std::int64_t(0),
                                 std::string("2015-01-01"), std::string("2099-12-31")});
            // Bigger towns see more cases.
            organisationWeights.push_back(!active ? 1 : (name.find("МРБ") != std::string::npos ? 8 : 3));
        }
        int weightTotal = 0;
        for (int w : organisationWeights)
            weightTotal += w;
        // Draws a 1-based organisation position with probability weight / total; e.g. with weights
        // 3, 8, 3 (total 14), r = 5 gives position 2.
        auto pickOrganisation = [&]() {
            int r = random.Between(0, weightTotal - 1);
            for (std::size_t i = 0; i < organisationWeights.size(); ++i) {
                if (r < organisationWeights[i])
                    return static_cast<int>(i) + 1;
                r -= organisationWeights[i];
            }
            return 1;
        };

        // Cases.
        const TableDef& recs = *FindTable("Recs");
        // Declared once and overwritten on every case.
        std::vector<SqlValue> row;
        for (int c = 0; c < size.cases; ++c) {
            const int moId = pickOrganisation();
            const District& home = Districts[static_cast<std::size_t>((moId - 1) % Districts.size())];
            const int year = random.Between(2015, lastYear);
            // The season: April to September, most in May and June.
            static constexpr std::array<int, 6> MonthWeights = {10, 35, 30, 14, 7, 4};
            // Weighted returns 0..5, so month runs from 4 (April) to 9 (September), with May and
            // June most likely.
            const int month = 4 + random.Weighted(MonthWeights);
            const int day = random.Between(1, DaysInMonth(year, month));
            TDateTime attackDay = EncodeDate(year, month, day);
            // Bites within the last four days are moved to 4 to 34 days before today, so every
            // case lies in the past.
            if (attackDay > today - 4)
                attackDay = today - 4 - random.Between(0, 30);
            // The time of the bite falls between 7:00 and 21:00 (420..1260 minutes as a fraction
            // of a day).
            const TDateTime attack = attackDay + random.Between(7 * 60, 21 * 60) / 1440.0;
            // 55 % of visits happen on the day of the bite, the others 1 to 3 days later.
            const TDateTime visit = attackDay + (random.Chance(0.55) ? 0 : random.Between(1, 3));
            // Removal is the later of shortly after the bite and a daytime hour on the visit day,
            // so it never precedes either.
            const TDateTime removal = std::max(attack + random.Between(20, 240) / 1440.0,
                                               visit + random.Between(8 * 60, 18 * 60) / 1440.0);
            // Created during the visit day between 9:00 and 19:00, plus 0..59 seconds.
            const TDateTime created = visit + random.Between(9 * 60, 19 * 60) / 1440.0 +
                                      random.Between(0, 59) / 86400.0;
            const TTimeLog createdLog = Pack(created);
            // One case in ten was modified again 1 to 20 days after it was created.
            const TTimeLog modifiedLog = random.Chance(0.1) ? Pack(created + random.Between(1, 20))
                                                            : createdLog;

            // 22 % of patients are children from 1 to 17 years old.
            const int age = random.Chance(0.22) ? random.Between(1, 17) : random.Between(18, 86);
            // E.g. age 30 subtracts 10957.5 days and up to 364 more, then takes the whole day.
            const TDateTime birth = std::floor(attackDay - age * 365.25 - random.Between(0, 364));
            const bool female = random.Chance(0.54);
            std::string fam = random.Pick(MaleSurnames);
            if (female)
                fam += "а";
            const std::string im = female ? random.Pick(FemaleNames) : random.Pick(MaleNames);
            const std::string ot = std::string(random.Pick(Patronymic)) + (female ? "на" : "ич");

            // Infections of the tick are drawn only when the tick went through ИФА or ПЦР.
            const bool ifaTick = random.Chance(0.45);
            const bool pcrTick = random.Chance(0.15);
            const bool tickTested = ifaTick || pcrTick;
            const bool kveTick = tickTested && random.Chance(0.04);
            const bool kbTick = tickTested && random.Chance(0.09);
            const bool meTick = tickTested && random.Chance(0.01);
            const bool gaTick = tickTested && random.Chance(0.02);
            const bool infectedTick = kveTick || kbTick || meTick || gaTick;
            // An infected tick makes testing of the patient far more likely (60 % against 4 % and
            // 30 % against 2 %).
            const bool ifaHuman = random.Chance(infectedTick ? 0.6 : 0.04);
            const bool pcrHuman = random.Chance(infectedTick ? 0.3 : 0.02);
            // Base chance of each patient infection: 12 % after an infected tick, 0.4 % otherwise;
            // e.g. when the tick carries КВЭ, the patient's КВЭ chance is 0.12 × 1.5 = 18 %.
            const double base = infectedTick ? 0.12 : 0.004;
            const bool kve = random.Chance(kveTick ? base * 1.5 : base);
            const bool kb = random.Chance(kbTick ? base * 2 : base * 1.5);
            const bool me = random.Chance(meTick ? base : base / 4);
            const bool ga = random.Chance(gaTick ? base : base / 3);

            // 0 when no immunoglobulin was given; otherwise it was given on the visit day, with 70
            // % chance once the tick carried КВЭ, the patient is a child, or a 20 % draw succeeds.
            TDateTime immunog = 0;
            if ((kveTick || age < 18 || random.Chance(0.2)) && random.Chance(0.7))
                immunog = visit;
            TDateTime vaccine = 0;
            // 8 % were vaccinated 1 to 8 years before the bite, never before 2005; the day is kept
            // at 1..28 so every month has it.
            if (random.Chance(0.08))
                vaccine = EncodeDate(std::max(2005, year - random.Between(1, 8)), random.Between(1, 12),
                                     random.Between(1, 28));

            // IDs 1..16; Лес (ID 5) has the largest weight, 30 of 106.
            const int place = 1 + random.Weighted(BitePlaceWeights);
            const bool nearHome = random.Chance(0.7);
            // 70 % of bites happen in the organisation's own district, the rest in any district.
            const District& where =
                nearHome ? home
                         : Districts[static_cast<std::size_t>(random.Between(0, Districts.size() - 1))];
            const std::string locality = random.Chance(0.5) ? where.town : random.Pick(Villages);
            // For place IDs 3, 4, 5, 6 and 13 the address has a street 80 % of the time; the other
            // places never have one.
            const bool atHome = place == 3 || place == 4 || place == 5 || place == 6 || place == 13;
            const std::string street = atHome && random.Chance(0.8) ? random.Pick(Streets) : "";
            const std::string house = street.empty() ? "" : std::to_string(random.Between(1, 120));
            // A flat number needs a house, and 40 % of houses get one.
            const std::string flat = house.empty() || random.Chance(0.6)
                                         ? ""
                                         : std::to_string(random.Between(1, 90));
            std::string comment;
            if (random.Chance(0.03))
                comment = "Клещ доставлен в лабораторию";
            else if (random.Chance(0.02))
                comment = "Повторное обращение";

            // The values follow one fixed order for Recs; the eighth is the organisation's
            // position drawn above, and the ninth is always an empty text.
            row = {modifiedLog,
                   createdLog,
                   Upper(fam),
                   Upper(im),
                   Upper(ot),
                   std::string(female ? "Ж" : "М"),
                   DateTimeToIso(birth),
                   std::int64_t(moId),
                   std::string(),
                   DateTimeToIso(attack),
                   DateTimeToIso(visit),
                   DateTimeToIso(removal),
                   DateTimeToIso(immunog),
                   DateTimeToIso(vaccine),
                   YesNo(ifaTick),
                   YesNo(pcrTick),
                   YesNo(ifaHuman),
                   YesNo(pcrHuman),
                   YesNo(kveTick),
                   YesNo(kbTick),
                   YesNo(meTick),
                   YesNo(gaTick),
                   YesNo(kve),
                   YesNo(kb),
                   YesNo(me),
                   YesNo(ga),
                   std::int64_t(place),
                   Upper(BitePlaces[static_cast<std::size_t>(place - 1)]),
                   Upper(where.region),
                   Upper(locality),
                   Upper(street),
                   house,
                   flat,
                   std::string(random.Pick(BodyParts)),
                   Upper(comment)};
            // Each case is inserted by itself, inside the transaction opened above.
            store.Insert(recs, row);
        }

        // Daily marks, stocks and treatments per organisation.
        const TableDef& work = *FindTable("Work");
        const TableDef& remaining = *FindTable("Remaining");
        const TableDef& obrab = *FindTable("Obrab");
        // For each organisation and year from 2015 to lastYear: 5 to 25 daily marks, then one
        // stock row and one treatment row.
        for (int n = 1; n <= size.organisations; ++n) {
            for (int year = 2015; year <= lastYear; ++year) {
                const int marks = random.Between(5, 25);
                for (int k = 0; k < marks; ++k) {
                    const int month = random.Between(4, 9);
                    TDateTime dayMark = EncodeDate(year, month, random.Between(1, DaysInMonth(year, month)));
                    // Marks that would fall today or later are skipped, so a year can end with
                    // fewer than drawn.
                    if (dayMark > today - 1)
                        continue;
                    // Mark 2 in 80 % of cases, else 0 or 1.
                    const int mark = random.Chance(0.8) ? 2 : random.Between(0, 1);
                    const TTimeLog created = Pack(dayMark + random.Between(9 * 60, 20 * 60) / 1440.0);
                    store.Insert(work, {created, created, std::int64_t(n), std::int64_t(mark),
                                        DateTimeToIso(dayMark)});
                }
            }
            // Noon of a day 1 to 60 days before today; the stock row and the treatment row share
            // it.
            const TTimeLog stamp = Pack(today - random.Between(1, 60) + 0.5);
            store.Insert(remaining,
                         {stamp, stamp, std::int64_t(n), std::int64_t(random.Between(0, 40) * 5),
                          std::int64_t(random.Between(0, 30) * 5), std::int64_t(random.Between(0, 500)),
                          std::int64_t(random.Between(0, 300)), std::int64_t(random.Between(0, 400)),
                          std::int64_t(random.Between(0, 200))});
            // The plan runs 10..200 in steps of 0.5; done is 50..110 % of the plan, capped at the
            // plan and rounded to hundredths, e.g. plan 100 at 80 % gives done 80, remainder 20
            // and a cost of 148000.
            const double akarPlan = random.Between(20, 400) / 2.0;
            const double akarDone =
                std::round(std::min(akarPlan, akarPlan * random.Between(50, 110) / 100.0) * 100) / 100;
            const double deraPlan = random.Between(10, 200) / 2.0;
            const double deraDone =
                std::round(std::min(deraPlan, deraPlan * random.Between(40, 110) / 100.0) * 100) / 100;
            // The remainder and cost are derived from plan and done; deratisation uses the same
            // scheme with a plan of 5..100, 40..110 % done and 1200 per unit.
            store.Insert(obrab,
                         {stamp, stamp, std::int64_t(n), akarPlan, akarDone,
                          std::round((akarPlan - akarDone) * 100) / 100, std::int64_t(random.Between(1, 30)),
                          std::round(akarDone * 1850.0), YesNo(random.Chance(0.4)), deraPlan, deraDone,
                          std::round((deraPlan - deraDone) * 100) / 100, std::int64_t(random.Between(1, 20)),
                          std::round(deraDone * 1200.0), YesNo(random.Chance(0.3))});
        }
        store.ExecScript("COMMIT");
        return true;
    } catch (...) {
        // Rolls back only while the transaction is still open; an exception from COMMIT itself can
        // have left none behind.
        if (!sqlite3_get_autocommit(store.Handle()))
            sqlite3_exec(store.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace devserver
