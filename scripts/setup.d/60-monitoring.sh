# Sourced by scripts/setup. tavrinel-cli monitor: the Prometheus client library (its pull
# exposer serves /metrics), and the Prometheus server with promtool for the tests that check the
# metrics and the example alert rules and scrape a running monitor. The server package's own
# service is not used (the tests start a private server of their own).
for p in prometheus-cpp-dev prometheus; do
    want_pkg "$p"
done
