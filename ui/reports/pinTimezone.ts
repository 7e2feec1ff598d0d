// Imported first by the report tests: the shop's clock is Istanbul's (UTC+3 all year).
process.env.TZ = "Europe/Istanbul";
