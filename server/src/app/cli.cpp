/*
 * Command-line entry of the server. run_cli turns argv into a vector for run, which picks the
 * command by its first word, answers help requests from kUsage and command_help, loads settings
 * with load_config, and lets each command take its own options with take_option and take_one
 * before reject_leftovers refuses anything unused. Each command that opens the database does so
 * through open_migrated, so pending migrations are applied first. Failures travel as exceptions to
 * run_cli, which prints them and exits with 1, while usage mistakes return 2.
 */
#include "app/cli.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "app/admin.h"
#include "app/app.h"
#include "auth/crypto.h"
#include "db/migrations.h"
#include "packages/platform_forwards.h"
#include "packages/platform_menus.h"
#include "reports/demo_sales.h"
#include "reports/sale_figures.h"

namespace velmor::app {
namespace {

// Printed by run for an empty argument list (exit 2), for --help, -h or help (exit 0), and after
// an unknown command (exit 2).
const char* kUsage =
    "Kullanım: velmor-server KOMUT [SEÇENEKLER]\n"
    "Komutlar:\n"
    "  serve                 sunucuyu başlatır (önce bekleyen göçleri uygular)\n"
    "  migrate               veritabanı göçlerini uygular\n"
    "  seed-demo             ilk çalıştırmada demo işletmesini kurar ve giriş bilgilerini yazar\n"
    "  recovery-link EPOSTA  şifre yenileme bağlantısı üretir (30 dakika, tek kullanımlık)\n"
    "  add-business          yeni işletme, şubeleri ve yönetici hesabı\n"
    "  add-user              bir işletmeye rolüyle hesap ekler\n"
    "  platform-orders       deneme platform siparişleri ekler (VELMOR_PLATFORM_STAND_IN=true)\n"
    "  platform-menu         deneme platformunun menüsünü JSON olarak yazar\n"
    "  demo-sales            raporlar için deneme satışları ekler (VELMOR_DEMO_SALES=true)\n"
    "Her komut için: velmor-server KOMUT --help\n";

const std::map<std::string, std::string>& command_help() {
  // The keys of this map are also the set of known commands: run treats any first word missing
  // here as unknown, so a new command needs an entry here before its branch in run can be reached.
  static const std::map<std::string, std::string> help = {
      {"serve", "velmor-server serve [ayarlar]\n  API'yi, gerçek zamanlı kanalı ve arayüz dosyalarını sunar. Ctrl-C durdurur.\n"},
      {"migrate", "velmor-server migrate [--database-url URL]\n  Uygulanmamış SQL göçlerini sırayla uygular.\n"},
      {"seed-demo",
       "velmor-server seed-demo [--demo-email E-POSTA]\n"
       "  Demo işletmesini yalnızca ilk çalıştırmada kurar: 'Demo Restoran' (beş haneli kod, İstanbul/Kadıköy),\n"
       "  iki şube, demo menü, Salon ve Bahçe'de on iki masa (birkaçında açık adisyon), yönetici\n"
       "  owner@demo.velmor ve garson garson@demo.velmor (VELMOR_DEMO_EMAIL verilirse yönetici o adres,\n"
       "  garson ad+garson@alan). Şifre VELMOR_DEMO_PASSWORD'dan alınır; yoksa her hesap\n"
       "  için üretilir ve yalnızca bir kez yazılır.\n"},
      {"recovery-link",
       "velmor-server recovery-link E-POSTA [--public-url URL]\n"
       "  Hesabın şifresini yenileme bağlantısını yazar (URL/#type=recovery&access_token=…).\n"
       "  Bağlantı 30 dakika geçerli ve tek kullanımlıktır; e-posta gönderilmez.\n"},
      {"add-business",
       "velmor-server add-business --name AD --city İL --district İLÇE [--code 12345] [--branch ŞUBE]...\n"
       "                           --owner-email E-POSTA [--owner-name AD]\n"
       "  Yeni işletme (kod verilmezse üretilir), şubeleri ve yöneticisi. Yeni yönetici hesabının şifresi\n"
       "  VELMOR_PASSWORD ortam değişkeninden ya da standart girdiden okunur (komut satırından asla).\n"},
      {"platform-orders",
       "velmor-server platform-orders [--restaurant-code 12345] [--count 4]\n"
       "  Getir, Trendyol, Yemeksepeti ve Migros'tan gelmiş gibi onay bekleyen paket siparişleri ekler\n"
       "  (iki yük biçiminde; kod verilmezse demo işletmesine). Gerçek bir restoranın verisine deneme\n"
       "  siparişi düşmesin diye yalnızca VELMOR_PLATFORM_STAND_IN=true iken çalışır.\n"
       "velmor-server platform-orders --received\n"
       "  Deneme platformunun aldığı aşama değişikliklerini (sipariş, aşama, sebep) aldığı sırayla yazar.\n"},
      {"platform-menu",
       "velmor-server platform-menu --platform yemeksepeti|trendyol|migros\n"
       "  Deneme platformunun o platforma ait menüsünü ({categories, products}, platformun kendi\n"
       "  biçiminde) yazar; entegrasyon ekranının ürün aktarması bu menüyü okur.\n"},
      {"demo-sales",
       "velmor-server demo-sales [--restaurant-code 12345] (--file DOSYA | --generate N --days G --seed S)\n"
       "  Raporları denemek için satış kayıtları ekler (kod verilmezse demo işletmesine):\n"
       "  --file DOSYA   JSON satış kayıtları (liste ya da {\"sales\": [...]}); her kayıt denetlenir,\n"
       "                 biri hatalıysa hiçbiri eklenmez\n"
       "  --generate N   bugün ve önceki G-1 günün işlek saatlerine yayılmış N gerçekçi satış: şubeler,\n"
       "                 masa, hızlı satış ve paket, her ödeme sınıfı, indirimler, iptaller, iadeler\n"
       "                 (aynı S aynı kayıtları verir; G 30, S 1 verilmezse)\n"
       "  Aynı id'li kayıt ikinci kez eklenmez. Gerçek bir restoranın raporlarına deneme satışı\n"
       "  karışmasın diye yalnızca VELMOR_DEMO_SALES=true iken çalışır.\n"},
      {"add-user",
       "velmor-server add-user --restaurant-code 12345 --email E-POSTA --name AD --role garson|kurye|mutfak|kasa\n"
       "                       [--branch ŞUBE]...\n"
       "  Hesabı işletmeye rolüyle ekler (--branch verilmezse tüm şubeler). Yeni hesabın şifresi\n"
       "  VELMOR_PASSWORD ortam değişkeninden ya da standart girdiden okunur.\n"},
  };
  return help;
}

// Takes "--name value" / "--name=value" (repeatable) out of args.
std::vector<std::string> take_option(std::vector<std::string>& args, const std::string& name) {
  // Every occurrence is collected in order and removed. A bare flag as the last argument is an
  // error, not an empty value, and the next argument is taken as the value even when it looks like
  // another flag, e.g. [--name, --city, X] gives [--city] and leaves [X].
  std::vector<std::string> values, rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) throw AdminError(name + " bir değer bekliyor");
      values.push_back(args[++i]);
    } else if (args[i].rfind(name + "=", 0) == 0) {
      // rfind at position 0 is a prefix test, so --name=value matches but --names=x does not; the
      // value is everything after the first '=' and may be empty.
      values.push_back(args[i].substr(name.size() + 1));
    } else {
      rest.push_back(args[i]);
    }
  }
  // args is replaced only after the scan, so the indices stay valid while it is walked.
  args = rest;
  return values;
}

std::string take_one(std::vector<std::string>& args, const std::string& name) {
  // When an option is repeated the last value wins, e.g. --name A --name B gives B; an absent
  // option gives an empty string, which callers treat as not given.
  auto v = take_option(args, name);
  return v.empty() ? std::string() : v.back();
}

// A whole number written in digits within [min, max], or an error naming the option.
std::int64_t whole_number(const std::string& text, const std::string& option, std::int64_t min, std::int64_t max) {
  // Twelve digits at most keeps std::stoll from overflowing, and the digit-only test turns signs,
  // spaces and exponents into the range message rather than a parse exception; e.g. '30' for
  // --days within [1, 366] returns 30, while '0' or '-5' fail.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(text) < min || std::stoll(text) > max) {
    throw AdminError(option + " " + std::to_string(min) + " ile " + std::to_string(max) + " arasında bir sayı olmalı");
  }
  return std::stoll(text);
}

void reject_leftovers(const std::vector<std::string>& args) {
  // Called after a command has taken its options, so a misspelt flag stops the command before any
  // database work; only the first unused argument is named.
  if (!args.empty()) throw AdminError("Bilinmeyen seçenek: " + args.front());
}

// The password of a new account: VELMOR_PASSWORD, else one line of standard input
// (without echo on a terminal). Never a command-line argument.
std::optional<std::string> read_password() {
  if (const char* env = std::getenv("VELMOR_PASSWORD"); env && *env) return std::string(env);
  // Echo is turned off only when standard input is a terminal; piped input is read as is, so a
  // script can feed the password on standard input.
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::cerr << "Şifre: " << std::flush;
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  bool got = static_cast<bool>(std::getline(std::cin, line));
  // Echo is restored whether or not the read succeeded; the Enter typed while echo was off left
  // the cursor on the prompt line, hence the newline on stderr.
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
  }
  // A trailing carriage return is dropped before the emptiness test, so a line holding only '\r'
  // counts as no password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // nullopt for end of input or an empty line; the callers pass it on to add_business or add_user.
  if (!got || line.empty()) return std::nullopt;
  return line;
}

std::unique_ptr<db::Database> open_migrated(const Config& config) {
  // Migrations from the default directory are applied and each applied name printed;
  // fill_missing_sale_figures then runs on the migrated schema, before the handle is returned.
  auto db = db::open_database(config.database_url);
  for (const auto& name : db::apply_migrations(*db, db::default_migrations_dir()))
    std::cout << "Göç uygulandı: " << name << "\n";
  reports::fill_missing_sale_figures(*db);
  return db;
}

// Names this process in the forwards it holds.
std::string forward_worker_id() {
  char host[256] = {};
  // The buffer starts zeroed and gethostname is given one byte less than its size, so the name
  // stays terminated even when it is cut short.
  gethostname(host, sizeof host - 1);
  // Host and process id alone can repeat across runs; the random_device number keeps two runs with
  // the same host and pid apart.
  return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(std::random_device{}());
}

int serve(const Config& config) {
  // Block the stop signals in every thread; the main thread waits for them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // The mask is set before open_migrated, App or the server run, and threads created afterwards
  // inherit it, so SIGINT and SIGTERM stay pending for sigwait here instead of acting in a worker
  // thread.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Ignored, a write to a closed socket fails with an error instead of ending the process with
  // SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  auto db = open_migrated(config);
  App app(*db, config);
  // Platform orders' status changes wait in the database until a platform is there.
  std::optional<packages::StandInPlatform> platform;
  std::optional<packages::ForwardWorker> forwards;
  if (config.platform_stand_in) {
    platform.emplace(*db, system_now_ms, config.platform_stand_in_drop);
    forwards.emplace(*db, *platform, system_now_ms, forward_worker_id());
    forwards->start();
  }
  http::Server server(app.router(), app.server_options());
  server.start();
  if (config.cookies.same_site == "None" && !config.cookies.secure)
    std::cerr << "Uyarı: SameSite=None çerezleri Secure olmadan tarayıcılarca reddedilir.\n";
  std::cout << "Velmor sunucusu çalışıyor: " << (config.tls() ? "https" : "http") << "://" << config.host() << ":"
            << server.port() << "/" << std::endl;
  int sig = 0;
  // Blocks until SIGINT or SIGTERM arrives. The server is stopped first, so no new requests arrive
  // while the forward worker stops and the hashing service finishes.
  sigwait(&stop, &sig);
  std::cout << "Sunucu durduruluyor…" << std::endl;
  server.stop();
  if (forwards) forwards->stop();
  app.services().hashing.finish();
  return 0;
}

int run(std::vector<std::string> args) {
  // No arguments prints the usage and exits 2, while an explicit help request exits 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  std::string command = args[0];
  args.erase(args.begin());
  auto help = command_help().find(command);
  if (help == command_help().end()) {
    std::cerr << "Bilinmeyen komut: " << command << "\n" << kUsage;
    return 2;
  }
  // --help or -h anywhere after the command wins over every other argument and is checked before
  // load_config, so help is shown even when a setting would be rejected.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << help->second << "\n" << config_help();
      return 0;
    }

  // load_config removes the setting flags from args, leaving only the command's own options; now
  // is read once and passed to every admin call of this run.
  Config config = load_config(args);
  auto now = system_now_ms();

  if (command == "serve") {
    reject_leftovers(args);
    return serve(config);
  }
  if (command == "migrate") {
    reject_leftovers(args);
    open_migrated(config);
    std::cout << "Veritabanı güncel.\n";
    return 0;
  }
  if (command == "seed-demo") {
    reject_leftovers(args);
    auto db = open_migrated(config);
    std::optional<std::string> password;
    // An empty VELMOR_DEMO_PASSWORD counts as unset, so seed_demo generates the passwords.
    if (const char* p = std::getenv("VELMOR_DEMO_PASSWORD"); p && *p) password = p;
    auto r = seed_demo(*db, config.demo_email, password, now);
    // No PIN is assigned on this path, so a business that is already set up keeps its staff PINs.
    if (!r.created) {
      std::cout << "Demo işletmesi zaten kurulu (Restoran Id " << r.restaurant_code << ", yönetici " << r.owner.email
                << "). Şifre unutulduysa: velmor-server recovery-link " << r.owner.email << "\n";
      return 0;
    }
    // An empty password in DemoResult means it came from the environment, so the variable's name
    // is printed instead of a value.
    auto shown = [](const DemoAccount& a) { return a.password.empty() ? std::string("VELMOR_DEMO_PASSWORD") : a.password; };
    // PINs are assigned only after seed_demo has returned and the business exists, owner first,
    // then waiter.
    auto owner_pin = assign_new_pin(*db, r.restaurant_code, r.owner.email, now);
    auto waiter_pin = assign_new_pin(*db, r.restaurant_code, r.waiter.email, now);
    std::cout << "Demo işletmesi kuruldu: Demo Restoran (Restoran Id " << r.restaurant_code << ")\n"
              << "  Yönetici  e-posta: " << r.owner.email << "   şifre: " << shown(r.owner)
              << "   personel pini: " << owner_pin << "\n"
              << "  Garson    e-posta: " << r.waiter.email << "   şifre: " << shown(r.waiter)
              << "   personel pini: " << waiter_pin << "\n"
              << "Bu bilgiler yalnızca şimdi gösterilir; not alın.\n";
    return 0;
  }
  if (command == "recovery-link") {
    // Exactly one positional argument, the e-mail, must remain after the settings flags are
    // removed; extra words are refused here rather than by reject_leftovers.
    if (args.size() != 1) throw AdminError("Bir e-posta adresi verin: velmor-server recovery-link E-POSTA");
    auto db = open_migrated(config);
    std::optional<auth::User> user;
    db->transact([&](db::Tx& tx) { user = auth::find_user_by_email(tx, args[0]); });
    if (!user) throw AdminError("Bu e-postayla bir hesap yok");
    // An App is built only to reach its recovery service, which issues the token for this user;
    // the link is built on base_url, so public_url decides its address when set.
    App app(*db, config);
    std::cout << auth::Recovery::link(config.base_url(), app.services().recovery.issue(user->id)) << "\n";
    return 0;
  }
  if (command == "add-business") {
    NewBusiness b;
    b.name = take_one(args, "--name");
    b.code = take_one(args, "--code");
    b.city = take_one(args, "--city");
    b.district = take_one(args, "--district");
    b.branches = take_option(args, "--branch");
    b.owner_email = take_one(args, "--owner-email");
    b.owner_name = take_one(args, "--owner-name");
    reject_leftovers(args);
    auto db = open_migrated(config);
    bool exists = false;
    // Whether the owner account exists decides if a password is asked at all: for an existing
    // account neither VELMOR_PASSWORD nor standard input is read. The lookup and add_business run
    // as separate database calls.
    db->transact([&](db::Tx& tx) { exists = auth::find_user_by_email(tx, b.owner_email).has_value(); });
    auto r = add_business(*db, b, exists ? std::nullopt : read_password(), now);
    // The PIN uses r.code, the business's stored code, so it also works when --code was omitted
    // and the code was generated.
    auto owner_pin = assign_new_pin(*db, r.code, b.owner_email, now);
    std::cout << "İşletme eklendi: " << r.name << " (Restoran Id " << r.code << ")\n"
              << "Yöneticinin personel pini: " << owner_pin
              << " (yalnızca şimdi gösterilir; Kullanıcı Yönetimi'nden değiştirilebilir)\n";
    return 0;
  }
  if (command == "add-user") {
    NewMember m;
    m.restaurant_code = take_one(args, "--restaurant-code");
    m.email = take_one(args, "--email");
    m.name = take_one(args, "--name");
    m.role_code = take_one(args, "--role");
    m.branches = take_option(args, "--branch");
    reject_leftovers(args);
    auto db = open_migrated(config);
    bool exists = false;
    // As for add-business, a password is read only when no account has this e-mail.
    db->transact([&](db::Tx& tx) { exists = auth::find_user_by_email(tx, m.email).has_value(); });
    add_user(*db, m, exists ? std::nullopt : read_password(), now);
    // The e-mail is printed through normalize_email, so the output shows the normalized form
    // rather than what was typed.
    std::cout << "Hesap eklendi: " << auth::normalize_email(m.email) << " (" << auth::role_display_name(m.role_code)
              << ")\n";
    return 0;
  }
  // --received takes no value, so it is found and erased by hand. This branch comes before the
  // order-adding one, which would leave --received for reject_leftovers, and unlike adding orders,
  // listing is not gated by VELMOR_PLATFORM_STAND_IN.
  if (command == "platform-orders" && std::find(args.begin(), args.end(), "--received") != args.end()) {
    args.erase(std::find(args.begin(), args.end(), "--received"));
    reject_leftovers(args);
    auto db = open_migrated(config);
    for (const auto& r : packages::stand_in_received(*db))
      std::cout << r.package_id << "\t" << r.status << "\t" << r.rejection_reason.value_or("") << "\n";
    return 0;
  }
  if (command == "platform-orders") {
    std::string code = take_one(args, "--restaurant-code");
    std::string count = take_one(args, "--count");
    reject_leftovers(args);
    if (!config.platform_stand_in)
      throw AdminError("Deneme platform siparişleri kapalı: VELMOR_PLATFORM_STAND_IN=true ile açın");
    // Four orders are added when --count is not given.
    int n = 4;
    if (!count.empty()) {
      if (count.size() > 3 || count.find_first_not_of("0123456789") != std::string::npos)
        throw AdminError("--count 1 ile 50 arasında olmalı");
      n = std::stoi(count);
    }
    auto db = open_migrated(config);
    auto ids = add_stand_in_orders(*db, code, config.demo_email, n, now);
    std::cout << ids.size() << " deneme platform siparişi eklendi (onay bekliyor).\n";
    return 0;
  }
  if (command == "platform-menu") {
    std::string platform = take_one(args, "--platform");
    reject_leftovers(args);
    // No database is opened for this command; the menu text is printed exactly as stand_in_menu
    // returns it.
    auto menu = packages::stand_in_menu(platform);
    if (!menu) throw AdminError("--platform yemeksepeti, trendyol ya da migros olmalı");
    std::cout << *menu;
    return 0;
  }
  if (command == "demo-sales") {
    std::string code = take_one(args, "--restaurant-code");
    std::string file = take_one(args, "--file");
    std::string count = take_one(args, "--generate");
    std::string days = take_one(args, "--days");
    std::string seed = take_one(args, "--seed");
    reject_leftovers(args);
    // The gate, the choice of one source and the --days/--seed rule are all checked before any
    // file is read or the database opened.
    if (!config.demo_sales) throw AdminError("Deneme satışları kapalı: VELMOR_DEMO_SALES=true ile açın");
    // Exactly one of --file and --generate: both empty or both given make the two tests equal.
    if (file.empty() == count.empty()) throw AdminError("--file ya da --generate verin (ikisi birden değil)");
    if (!file.empty() && !(days.empty() && seed.empty())) throw AdminError("--days ve --seed yalnızca --generate ile");
    std::vector<nlohmann::ordered_json> records;
    // The file is read and validated before the database is opened, so a bad file changes nothing;
    // an std::invalid_argument from read_sale_records comes back as AdminError prefixed with the
    // file name.
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      if (!in) throw AdminError("Dosya açılamadı: " + file);
      std::stringstream text;
      text << in.rdbuf();
      try {
        records = reports::read_sale_records(text.str());
      } catch (const std::invalid_argument& e) {
        throw AdminError(file + ": " + e.what());
      }
    }
    auto db = open_migrated(config);
    auto restaurant_id = restaurant_id_for(*db, code, config.demo_email);
    if (!count.empty()) {
      reports::SalesPlan plan;
      // Defaults are passed as text so they go through the same checks; e.g. --generate 500 alone
      // gives count 500, days 30 and seed 1. The seed's range is the whole uint32, so the cast
      // keeps its value.
      plan.count = static_cast<int>(whole_number(count, "--generate", 1, 1'000'000));
      plan.days = static_cast<int>(whole_number(days.empty() ? "30" : days, "--days", 1, 366));
      plan.seed = static_cast<std::uint32_t>(whole_number(seed.empty() ? "1" : seed, "--seed", 0, 4'294'967'295));
      plan.now = now;
      records = reports::generate_sales(*db, restaurant_id, plan);
    }
    // present counts records that were already stored and so were not added again; they are
    // reported in brackets after the number added.
    auto kept = reports::keep_sales(*db, restaurant_id, records);
    std::cout << kept.added << " deneme satışı eklendi";
    if (kept.present) std::cout << " (" << kept.present << " tanesi zaten vardı)";
    std::cout << ".\n";
    return 0;
  }
  return 2;
}

}  // namespace

int run_cli(int argc, char** argv) {
  try {
    // Crypto is initialized before any command runs, help included. Any std::exception from a
    // command, such as std::invalid_argument from load_config or AdminError, is printed after
    // 'Hata:' and gives exit code 1.
    auth::init_crypto();
    // argv[0] is dropped, so run sees the command as its first element.
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "Hata: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace velmor::app
