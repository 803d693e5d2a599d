/*
 * Signs feeds and serves them over loopback HTTP. A body and a signature made by TestSigner are
 * set as routes of FeedServer, and the reader is given url() and the public key. Connections are
 * handled through Qt signals, so the thread's event loop must run for an answer to go out. A
 * response is looked up when its request arrives, so routes can change between requests.
 */
#pragma once

// An Ed25519 key pair made for the run (no private key is kept in the repository) and a small
// HTTP server on 127.0.0.1 that serves feeds: the self-check's updater and the update tests
// read signed feeds from here, never from the network.

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

class TestSigner
{
public:
    TestSigner()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
        if (!m_key)
            throw std::runtime_error("no Ed25519 key");
    }

    QByteArray publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes, with no encoding around it.
        QByteArray key(32, '\0');
        size_t size = size_t(key.size());
        EVP_PKEY_get_raw_public_key(
            m_key.get(), reinterpret_cast<unsigned char *>(key.data()), &size);
        return key;
    }

    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
            EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t size = size_t(signature.size());
        // Ed25519 does its own hashing, so no digest is named and the message goes in with one
        // call instead of piece by piece.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// Answers each path with a fixed response, then closes the connection.
class FeedServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders; // each ending in "\r\n"
        bool announceLength = true;
        bool silent = false; // accept, read, never answer
    };

    FeedServer()
    {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void set(const QByteArray &path, Response response) { m_routes.insert(path, response); }

    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(&m_server);
        // Headers may arrive in pieces; the handler's calls share this buffer until the blank line
        // that ends them.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            ++m_requests;
            // “GET /feed.json HTTP/1.1” gives “/feed.json”; a request without a second word gives
            // an empty path.
            const QByteArray path = request->split(' ').value(1);
            request->clear();
            const Response response
                = m_routes.value(path, Response {404, QByteArrayLiteral("not here")});
            if (response.silent)
                return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n"
                + "Content-Type: application/octet-stream\r\nConnection: close\r\n"
                + response.extraHeaders;
            // Without a length the client learns the end of the body from the closing connection.
            if (response.announceLength)
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            socket->write(head + "\r\n" + response.body);
            // Closes only after the written bytes have gone out.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    int m_requests = 0;
};
