// The Inspector's command line against the app's assistant side, through quillmoor-mcp.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { defaultSocket, Host, inspector, relay, run } from './support.mjs';

let host;

before(async () => {
    host = await Host.start({ access: 'everything' });
});

after(async () => {
    await host?.stop();
});

// One Inspector run on our Node, with a home of its own (it keeps a catalog there); its
// standard output parsed as JSON. The relay finds `on`'s socket through the variable, or
// without it (`bare`) through the Inspector's default environment alone.
async function inspect(...args) {
    return inspectOn(host, false, ...args);
}

async function inspectOn(on, bare, ...args) {
    const home = path.join(on.folder, 'home');
    fs.mkdirSync(home, { recursive: true });
    const socketArgs = bare ? [] : ['-e', `QUILLMOOR_ASSISTANT_SOCKET=${on.socket}`];
    const result = await run(process.execPath,
        [inspector, '--cli', relay, ...socketArgs, ...args], {
            env: {
                ...process.env,
                HOME: home,
                MCP_CATALOG_PATH: path.join(home, 'mcp.json'),
                PATH: `${path.dirname(process.execPath)}:${process.env.PATH}`,
            },
        });
    assert.equal(result.code, 0, result.stderr);
    return JSON.parse(result.stdout);
}

test('tools/list gives the eighteen tools', async () => {
    const { tools } = await inspect('--method', 'tools/list');
    assert.equal(tools.length, 18);
    assert.equal(tools[0].name, 'get_business_profile');
    assert.equal(tools.at(-1).name, 'update_business_profile');
    assert.ok(tools.every((tool) => tool.inputSchema.type === 'object'));
});

test('tools/call runs find_clients with its argument', async () => {
    const result = await inspect('--method', 'tools/call', '--tool-name', 'find_clients',
        '--tool-arg', 'query=bright');
    assert.equal(result.isError, false);
    assert.match(result.content[0].text, /Bright Studio/);
    assert.doesNotMatch(result.content[0].text, /Acme GmbH/);
    assert.equal(typeof result.structuredContent.summary, 'string');
});

test('prompts/list gives the four prompts', async () => {
    const { prompts } = await inspect('--method', 'prompts/list');
    assert.equal(prompts.length, 4);
    assert.ok(prompts.some((prompt) => prompt.name === 'new_invoice'));
});

test('every run was one approved assistant and left no connection', async () => {
    const status = await host.statusWhen((status) => status.connections === 0, 'the runs to close');
    assert.equal(status.questions.length, 1);
    assert.equal(status.questions[0].program, fs.realpathSync(process.execPath));
    assert.equal(status.refused, 0);
});

test('with its default environment the relay finds the app where both look without a runtime folder', async () => {
    const running = await Host.start({ access: 'everything', socket: defaultSocket() });
    try {
        const { tools } = await inspectOn(running, true, '--method', 'tools/list');
        assert.equal(tools.length, 18);
    } finally {
        await running.stop();
    }
});
