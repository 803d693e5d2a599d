// Nothing but quillmoor-mcp, run by this user, gets in: every other peer is closed without a
// byte and counted, and the assistant already connected goes on being served.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { connectClient, Host, isRoot, privateFolder, relay, run } from './support.mjs';

const ping = '{"jsonrpc":"2.0","id":1,"method":"ping"}\n';
const nobody = 65534;

let host;
let served;
let refused = 0;

before(async () => {
    // Under /tmp rather than the private runtime folder, so that the test of another user can
    // open the way to the socket; the folder itself is still 0700.
    host = await Host.start({ folder: privateFolder('/tmp') });
    served = await connectClient(host);
});

after(async () => {
    await served?.client.close();
    await host?.stop();
});

// The refusal was counted, and the connected assistant is still served.
async function expectRefused() {
    refused += 1;
    await host.statusWhen((status) => status.refused === refused, `refused to reach ${refused}`);
    assert.deepEqual(await served.client.ping(), {});
    assert.equal((await host.status()).connections, 1);
}

test('nc on the socket gets nothing back', async () => {
    const result = await run('nc', ['-U', host.socket], { input: ping });
    assert.equal(result.stdout, '');
    await expectRefused();
});

test('a Node socket client of the same user gets nothing back', async () => {
    const received = await new Promise((resolve, reject) => {
        const chunks = [];
        const socket = net.createConnection(host.socket, () => socket.write(ping));
        socket.on('data', (chunk) => chunks.push(chunk));
        // The server may close before the line is written.
        socket.on('error', (error) => {
            if (!['EPIPE', 'ECONNRESET'].includes(error.code))
                reject(error);
        });
        socket.on('close', () => resolve(Buffer.concat(chunks)));
    });
    assert.equal(received.length, 0);
    await expectRefused();
});

test('a copy of the relay elsewhere is refused, so the SDK cannot connect', async () => {
    const copy = path.join(host.folder, 'quillmoor-mcp');
    fs.copyFileSync(relay, copy);
    fs.chmodSync(copy, 0o755);
    await assert.rejects(connectClient(host, { command: copy }));
    await expectRefused();
});

test('a hard link of the relay is the same file and is served', async (t) => {
    const folder = fs.mkdtempSync(path.join(path.dirname(relay), 'linked-'));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const link = path.join(folder, 'quillmoor-mcp');
    fs.linkSync(relay, link);
    const linked = await connectClient(host, { command: link });
    const found = await linked.client.callTool({ name: 'find_clients', arguments: { query: 'casa' } });
    assert.equal(found.isError, false, found.content[0].text);
    assert.match(found.content[0].text, /Casa Verde/);
    await linked.client.close();
    await host.statusWhen((status) => status.connections === 1, 'the linked relay to close');
    assert.equal((await host.status()).refused, refused);
});

test('another user is kept out by the file modes, then by the uid check (needs root)',
    { skip: !isRoot && 'needs root to run a child as another user' }, async () => {
        const asNobody = { uid: nobody, gid: nobody, input: ping };
        // The private folder, then the socket's own mode.
        for (const open of [() => {}, () => fs.chmodSync(host.folder, 0o755)]) {
            open();
            const blocked = await run('nc', ['-U', host.socket], asNobody);
            assert.equal(blocked.stdout, '');
            assert.match(blocked.stderr, /Permission denied/);
            assert.equal((await host.status()).refused, refused, 'never reached the server');
        }

        fs.chmodSync(host.socket, 0o666);
        const checked = await run('nc', ['-U', host.socket], asNobody);
        assert.equal(checked.stdout, '');
        assert.doesNotMatch(checked.stderr, /Permission denied/);
        await expectRefused();
    });
