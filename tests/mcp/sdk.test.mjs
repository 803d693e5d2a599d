// The official SDK client against the app's assistant side, through quillmoor-mcp.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import path from 'node:path';
import zlib from 'node:zlib';

import { connectClient, defaultSocket, eventually, Host, load, privateFolder, relay, testHost } from './support.mjs';

const { McpError } = load('@modelcontextprotocol/sdk/types.js');
const { AjvJsonSchemaValidator } = load('@modelcontextprotocol/sdk/validation/ajv');

const toolOrder = [
    'get_business_profile', 'find_clients', 'find_catalog_items', 'find_documents', 'get_document',
    'get_unbilled_time', 'get_money_overview', 'create_client', 'update_client', 'create_document',
    'update_document', 'preview_document', 'discard_document', 'export_document_pdf', 'email_document',
    'mark_document_sent', 'record_payment', 'update_business_profile',
];

// Reads a PNG through its chunks (each CRC checked) and inflates its pixels: {width, height}.
function decodePNG(png) {
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    let header;
    const data = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        const type = png.toString('ascii', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        assert.equal(png.readUInt32BE(at + 8 + length), zlib.crc32(png.subarray(at + 4, at + 8 + length)), type);
        if (type === 'IHDR')
            header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
        else if (type === 'IDAT')
            data.push(body);
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[header.colour];
    const rowBytes = 1 + Math.ceil(header.width * channels * header.depth / 8);
    assert.equal(zlib.inflateSync(Buffer.concat(data)).length, rowBytes * header.height, 'pixel data');
    return header;
}

let host;
let connection;
let client;

before(async () => {
    host = await Host.start({ access: 'everything' });
    connection = await connectClient(host);
    client = connection.client;
});

after(async () => {
    await host?.stop();
});

test('connecting negotiates the newest version and introduces the server', () => {
    assert.equal(connection.negotiated, '2025-11-25');
    const server = client.getServerVersion();
    assert.equal(server.name, 'quillmoor');
    assert.equal(server.title, 'Quillmoor');
    assert.match(client.getInstructions(), /^Quillmoor makes invoices and quotes.*\n1\. Call create_document/);
    assert.deepEqual(client.getServerCapabilities(),
        { tools: { listChanged: false }, prompts: { listChanged: false } });
});

test('the eighteen tools come in table order and every schema compiles', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), toolOrder);
    const validator = new AjvJsonSchemaValidator();
    for (const tool of tools) {
        assert.equal(tool.inputSchema.type, 'object', tool.name);
        assert.doesNotThrow(() => validator.getValidator(tool.inputSchema), tool.name);
        assert.ok(tool.description.length > 0, tool.name);
    }
});

test('lookups answer with text and structured data', async () => {
    const overview = await client.callTool({ name: 'get_money_overview', arguments: {} });
    assert.equal(overview.isError, false);
    assert.equal(typeof overview.structuredContent.summary, 'string');
    assert.equal(overview.content[0].text.split('\n\nData: ')[0], overview.structuredContent.summary);
    assert.match(JSON.stringify(overview.structuredContent), /INV-2/, 'the overdue invoice');

    const found = await client.callTool({ name: 'find_clients', arguments: { query: 'acme' } });
    assert.equal(found.isError, false);
    assert.match(found.content[0].text, /Acme GmbH/);
    assert.doesNotMatch(found.content[0].text, /Bright Studio/);
});

test('a draft is made, changed and previewed as a 1000 pixel PNG', async () => {
    const made = await client.callTool({
        name: 'create_document',
        arguments: { kind: 'invoice', client: 'Acme GmbH', title: 'Relaunch' },
    });
    assert.equal(made.isError, false, made.content[0].text);
    const id = made.structuredContent.document.id;
    assert.match(id, /^[0-9A-F-]{36}$/);

    const changed = await client.callTool({
        name: 'update_document',
        arguments: { document: id, title: 'Relaunch, phase two' },
    });
    assert.equal(changed.isError, false, changed.content[0].text);
    assert.equal(changed.structuredContent.document.title, 'Relaunch, phase two');

    const preview = await client.callTool({ name: 'preview_document', arguments: { document: id } });
    assert.equal(preview.isError, false, preview.content[0].text);
    const image = preview.content.find((part) => part.type === 'image');
    assert.equal(image.mimeType, 'image/png');
    const { width, height } = decodePNG(Buffer.from(image.data, 'base64'));
    assert.equal(width, 1000);
    assert.ok(height > width, 'a portrait page');
});

test('an unknown tool is the protocol error with its sentence', async () => {
    await assert.rejects(client.callTool({ name: 'make_coffee', arguments: {} }), (error) => {
        assert.ok(error instanceof McpError);
        assert.equal(error.code, -32602);
        assert.match(error.message, /There's no tool called “make_coffee”\./);
        return true;
    });
});

test('prompts are listed and filled, and ping answers', async () => {
    const { prompts } = await client.listPrompts();
    assert.ok(prompts.some((prompt) => prompt.name === 'new_invoice'));
    const filled = await client.getPrompt({
        name: 'new_invoice',
        arguments: { client: 'Acme GmbH', details: '12 hours of design at 90' },
    });
    assert.equal(filled.messages.length, 1);
    assert.equal(filled.messages[0].role, 'user');
    assert.match(filled.messages[0].content.text, /Acme GmbH/);
    assert.match(filled.messages[0].content.text, /12 hours of design at 90/);
    assert.deepEqual(await client.ping(), {});
});

test('refusals are error results with the sentence for the assistant', async (t) => {
    await t.test('access drafts refuses marking as sent', async () => {
        const drafts = await Host.start({ access: 'drafts' });
        try {
            const { client: limited } = await connectClient(drafts);
            const refused = await limited.callTool({ name: 'mark_document_sent', arguments: { document: 'INV-1' } });
            assert.equal(refused.isError, true);
            assert.equal(refused.content[0].text, 'In Quillmoor, assistants may make and change drafts, '
                + 'but not mark as sent. The user can change this in Quillmoor › Settings › AI.');
            await limited.close();
        } finally {
            await drafts.stop();
        }
    });
    await t.test('switched off refuses even lookups, asking nobody', async () => {
        const off = await Host.start({ off: true });
        try {
            const { client: turnedOff } = await connectClient(off);
            const refused = await turnedOff.callTool({ name: 'find_clients', arguments: {} });
            assert.equal(refused.isError, true);
            assert.equal(refused.content[0].text, 'AI assistants are turned off in Quillmoor. '
                + 'The user can turn them on in Quillmoor › Settings › AI.');
            assert.deepEqual((await off.status()).questions, []);
            await turnedOff.close();
        } finally {
            await off.stop();
        }
    });
});

test('closing the client ends the relay with status 0 and the connection', async () => {
    assert.equal((await host.status()).connections, 1);
    const exited = new Promise((resolve) => connection.relayProcess.once('exit', (code, signal) => resolve({ code, signal })));
    await client.close();
    assert.deepEqual(await exited, { code: 0, signal: null });
    await host.statusWhen((status) => status.connections === 0, 'the connection to close');
});

// Assistant apps write only `command` and `args`; the SDK then gives the relay HOME, LOGNAME,
// PATH, SHELL, TERM and USER, and no runtime folder or display.
test('with the default environment the relay finds the running app, or starts it with the desktop session', async (t) => {
    const socket = defaultSocket();
    const scratch = privateFolder();
    const path0 = process.env.PATH;
    t.after(() => {
        process.env.PATH = path0;
        fs.rmSync(scratch, { recursive: true, force: true });
    });

    await t.test('the app runs', async () => {
        const running = await Host.start({ socket });
        try {
            const { client: bare } = await connectClient(undefined);
            const { tools } = await bare.listTools();
            assert.equal(tools.length, 18);
            await bare.close();
        } finally {
            await running.stop();
        }
    });

    await t.test('the app is started through the desktop session', async () => {
        // The service manager's answer for the session, and an app beside a copy of the
        // relay that serves at the default socket and notes what it was started with.
        const tools = path.join(scratch, 'tools');
        fs.mkdirSync(tools);
        fs.writeFileSync(path.join(tools, 'systemctl'),
            '#!/bin/sh\n[ "$*" = "--user show-environment" ] || exit 3\necho DISPLAY=:99\necho QT_QPA_PLATFORM=offscreen\n',
            { mode: 0o755 });
        process.env.PATH = `${tools}:${path0}`;
        const apps = path.join(scratch, 'apps');
        fs.mkdirSync(apps);
        const copy = path.join(apps, 'quillmoor-mcp');
        fs.copyFileSync(relay, copy);
        fs.chmodSync(copy, 0o755);
        const started = path.join(scratch, 'started');
        fs.writeFileSync(path.join(apps, 'quillmoor'), `#!/bin/sh
echo "$$ $* $DISPLAY" > '${started}'
tail -f /dev/null | '${testHost}' --socket '${socket}' --relay '${copy}' --access everything --answers yes
`, { mode: 0o755 });

        try {
            const { client: bare } = await connectClient(undefined, { command: copy });
            const { tools: listed } = await bare.listTools();
            assert.equal(listed.length, 18);
            await bare.close();
            const [group, ...rest] = fs.readFileSync(started, 'utf8').trim().split(' ');
            assert.deepEqual(rest, ['--background', ':99']);
            process.kill(-Number(group), 'SIGTERM');
            await eventually(() => {
                try {
                    process.kill(-Number(group), 0);
                    return false;
                } catch {
                    return true;
                }
            }, 'the started app to end');
        } finally {
            fs.rmSync(socket, { force: true });
        }
    });
});
