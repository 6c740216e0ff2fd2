// The station's settings: what reaches libpq, what is refused before it is kept (a password
// above all), and what survives the settings file and the environment's override.
#include "line_connection.h"
#include "station_settings.h"

#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Station_settings, refuses_what_libpq_or_the_tool_must_not_be_given) {
    const struct {
        const char* connection;
        bool refused;
    } rows[] = {
        {"host=10.0.0.5 dbname=linia user=stanowisko", false},
        {"host=10.0.0.5 dbname=linia user=stanowisko password=tajne", true},
        {"host=10.0.0.5 password = 'tajne hasło' user=x", true},
        {"postgresql://stanowisko:tajne@10.0.0.5/linia", true},
        {"host=10.0.0.5;dbname=linia", true},
        {"host=10.0.0.5 dbname='nie zamknięte", true},
        {"", true},
    };
    for (const auto& row : rows) {
        Station_settings settings;
        settings.station = QStringLiteral("S1");
        settings.line = Station_settings::Line::connection;
        settings.connection = QString::fromUtf8(row.connection);
        EXPECT_EQ(!settings.problem().isEmpty(), row.refused) << row.connection;
    }
}

TEST(Station_settings, the_kept_line_reaches_libpq_with_tls_and_time_outs_unless_it_names_them) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stanowisko.ini"));
    Station_settings chosen;
    chosen.station = QStringLiteral("Linia 3 / stanowisko 2");
    chosen.operator_name = QStringLiteral("Żaneta Łęcka");
    chosen.line = Station_settings::Line::service;
    chosen.service = QStringLiteral("linia3");
    chosen.sslmode = QStringLiteral("verify-full");
    ASSERT_TRUE(chosen.save(file));

    const QByteArray variable = Station_settings::environment_variable().toLatin1();
    qunsetenv(variable.constData());
    const Station_settings kept = Station_settings::load(file);
    EXPECT_EQ(kept.station, chosen.station);
    EXPECT_EQ(kept.operator_name, chosen.operator_name);
    EXPECT_EQ(kept.line_conninfo(), QStringLiteral("service=linia3 sslmode=verify-full"));

    Station_settings named = kept;
    named.line = Station_settings::Line::connection;
    named.connection = QStringLiteral("host=h sslmode=disable connect_timeout=1");
    EXPECT_EQ(Line_connection::with_defaults(named.line_conninfo()),
              QStringLiteral("host=h sslmode=disable connect_timeout=1 keepalives=1 "
                             "keepalives_idle=10 keepalives_interval=3 keepalives_count=3 "
                             "application_name=ktr27tunex"));

    // The environment's line wins over the kept one; with nothing kept the station is the PC's.
    qputenv(variable.constData(), "host=skrypt");
    EXPECT_EQ(Station_settings::load(file).line_conninfo(), QStringLiteral("host=skrypt"));
    EXPECT_EQ(Station_settings::load(dir.filePath(QStringLiteral("brak.ini"))).station,
              QSysInfo::machineHostName());
    qunsetenv(variable.constData());
}

} // namespace
