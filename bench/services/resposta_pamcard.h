#pragma once
// The freight-payment service's reply to a transaction, with `campos` fields, as its server
// writes it: read by the contract benchmarks and served by the loopback one.

#include <QByteArray>

inline QByteArray CorpoRespostaPamCard(int campos) {
    QByteArray corpo =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><S:Envelope "
        "xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><ns2:executeResponse "
        "xmlns:ns2=\"http://webservice.pamcard.jee.pamcary.com.br\"><return>";
    for (int i = 0; i < campos; ++i)
        corpo += "<fields><key>viagem.documento" + QByteArray::number(i) + ".numero</key><value>" +
                 QByteArray::number(1000 + i) + "</value></fields>";
    return corpo + "</return></ns2:executeResponse></S:Body></S:Envelope>";
}
