// The app itself as the assistants' test server: quillmoor --assistant-test-server, off screen
// in a home of its own, reached by the SDK client through quillmoor-mcp.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';

import { connectClient, privateFolder } from './support.mjs';

const app = process.env.QUILLMOOR_APP;
if (!app)
    throw new Error('QUILLMOOR_APP must be set');

let home;
let socket;
let server;
let exited;
let readyLines;
let connection;
let client;

// Every folder the app may write to lies in `home`, so that the run never reaches the user's
// library or settings.
function privateEnvironment() {
    for (const folder of ['config', 'data', 'cache', 'runtime', 'tmp'])
        fs.mkdirSync(path.join(home, folder), { mode: 0o700 });
    const env = {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_DATA_HOME: path.join(home, 'data'),
        XDG_CACHE_HOME: path.join(home, 'cache'),
        XDG_RUNTIME_DIR: path.join(home, 'runtime'),
        TMPDIR: path.join(home, 'tmp'),
        QT_QPA_PLATFORM: 'offscreen',
        QUILLMOOR_ASSISTANT_SOCKET: socket,
    };
    delete env.QUILLMOOR_DEMO_WAIT_SCALE;
    return env;
}

before(async () => {
    home = privateFolder();
    socket = path.join(home, 'runtime', 'test-server.sock');
    server = spawn(app, ['--assistant-test-server'], { env: privateEnvironment(), stdio: ['ignore', 'pipe', 'inherit'] });
    exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    readyLines = [];
    const lines = readline.createInterface({ input: server.stdout });
    await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no ready line')), 120000);
        exited.then(({ code, signal }) => reject(new Error(`the app ended (${code ?? signal})`)));
        lines.on('line', (line) => {
            readyLines.push(line);
            clearTimeout(timer);
            resolve();
        });
    });
    connection = await connectClient({ env: { QUILLMOOR_ASSISTANT_SOCKET: socket } });
    client = connection.client;
});

after(async () => {
    await connection?.client.close();
    if (server && server.exitCode === null && server.signalCode === null) {
        server.kill('SIGKILL');
        await exited;
    }
    fs.rmSync(home, { recursive: true, force: true });
});

// The tool's text and data, failing on an error result.
async function call(name, args) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.isError, false, `${name}: ${result.content[0].text}`);
    return result;
}

test('the ready line names the socket variable\'s path and comes once', () => {
    assert.deepEqual(readyLines, [`ASSISTANT TEST SERVER READY ${socket}`]);
    assert.ok(fs.statSync(socket).isSocket());
});

test('the sample year holds the Viennese client, the unbilled time and the two items', async () => {
    const found = await call('find_clients', { query: 'Wiener' });
    assert.match(found.content[0].text, /Wiener Werkstatt GmbH/);
    assert.match(JSON.stringify(found.structuredContent), /ATU12345678/);

    const zurich = await call('find_clients', { query: 'Zürich' });
    assert.match(JSON.stringify(zurich.structuredContent), /CHF/);

    const time = await call('get_unbilled_time', { client: 'Müller GmbH' });
    const [unbilled] = time.structuredContent.unbilled;
    // 6.5 hours at 95.00.
    assert.equal(unbilled.client, 'Müller GmbH');
    assert.equal(unbilled.entries, 3);
    assert.equal(unbilled.hours, 6.5);
    assert.equal(unbilled.value.amount, '617.5');

    const items = await call('find_catalog_items', {});
    const itemData = JSON.stringify(items.structuredContent);
    assert.match(itemData, /Logo Design/);
    assert.match(itemData, /Hosting/);
});

test('a call that needs full access runs without a question', async () => {
    const made = await call('create_document', {
        kind: 'invoice',
        client: 'Müller GmbH',
        service_date: 'this_month',
        add_lines: [{ title: 'Workshop', quantity: 1, unit_price: 800 }],
    });
    const id = made.structuredContent.document.id;
    const sent = await call('mark_document_sent', { document: id });
    assert.match(sent.content[0].text, /^Marked .* as sent/);
});

test('SIGTERM ends the app with 0 and takes the socket with it', async () => {
    await connection.client.close();
    connection = undefined;
    server.kill('SIGTERM');
    let timer;
    const end = await Promise.race([exited, new Promise((resolve) => { timer = setTimeout(() => resolve('timeout'), 30000); })]);
    clearTimeout(timer);
    assert.deepEqual(end, { code: 0, signal: null });
    assert.equal(fs.existsSync(socket), false);
    // The library and settings lived in the run's throw-away folder and went with it.
    for (const folder of ['tmp', 'data', 'config'])
        assert.deepEqual(fs.readdirSync(path.join(home, folder)), [], folder);
});
