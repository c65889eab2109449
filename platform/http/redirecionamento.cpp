/*
 * Turns a Location value into the next address and decides whether credentials may follow it: only
 * to a valid https target of the same origin that carries no user info of its own.
 */
#include "platform/http/http.h"

namespace http {

namespace {
// A missing port becomes the scheme's default, so https without a port and https on port 443 are
// one origin.
int Porta(const QUrl& u) {
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}
}  // namespace

QUrl TRedirecionamento::Resolver(const QUrl& atual, const QByteArray& location) {
    return atual.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::TolerantMode));
}

bool TRedirecionamento::MesmaOrigem(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && Porta(a) == Porta(b);
}

bool TRedirecionamento::PodeLevarCredenciais(const QUrl& de, const QUrl& para) {
    return para.isValid() &&
           para.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           MesmaOrigem(de, para) && para.userInfo().isEmpty();
}

}  // namespace http
